// The row loop of a bulk read: one entry that reads rows of inputs without returning to the caller
// between them. Each row sets its inputs' cells and runs the code from its first entry, reached by
// a near call, as a single read would; a row whose steps all pass stores its value and the loop
// goes on, a row that needs a step's own routine stops the loop there, for the caller to finish
// that row (where a fault raises) and to enter the loop again at the next one.
#include <cstddef>

#include "machine_code/machine_code_generator.h"

namespace quenmar::detail::codegen {

void TGenerator::EmitRowLoop() {
    FRowsEntry = FAsm.newLabel();
    const Label row = FAsm.newLabel(), inputs = FAsm.newLabel(), body = FAsm.newLabel(),
                done = FAsm.newLabel(), stopped = FAsm.newLabel();
    const auto field = [](std::size_t Offset) {
        return x86::qword_ptr(x86::rbx, static_cast<std::int32_t>(Offset));
    };
    FAsm.bind(FRowsEntry);
    // The registers the steps' code and its library calls leave alone hold the loop: rbx the
    // frame, r12 the row, r13 the last row, r14 the results, r15 the inputs, rbp their count.
    // Six pushes and eight bytes keep the stack aligned as at a call from the caller.
    for (const x86::Gp& reg : {x86::rbx, x86::rbp, x86::r12, x86::r13, x86::r14, x86::r15})
        FAsm.push(reg);
    FAsm.sub(x86::rsp, 8);
    FAsm.mov(x86::rbx, x86::rdi);
    FAsm.mov(x86::r12, field(offsetof(TRowsFrame, Row)));
    FAsm.mov(x86::r13, field(offsetof(TRowsFrame, Last)));
    FAsm.mov(x86::r14, field(offsetof(TRowsFrame, Results)));
    FAsm.mov(x86::r15, field(offsetof(TRowsFrame, Inputs)));
    FAsm.mov(x86::rbp, field(offsetof(TRowsFrame, InputCount)));
    FAsm.cmp(x86::r12, x86::r13);
    FAsm.jae(done);

    FAsm.bind(row);
    // Each input's value of this row into its cell.
    FAsm.mov(x86::rcx, x86::rbp);
    FAsm.mov(x86::rdx, x86::r15);
    FAsm.test(x86::rcx, x86::rcx);
    FAsm.jz(body);
    FAsm.bind(inputs);
    FAsm.mov(x86::rax, x86::qword_ptr(x86::rdx, offsetof(TRowColumn, Values)));
    FAsm.mov(x86::rax, x86::qword_ptr(x86::rax, x86::r12, 3));
    FAsm.mov(x86::r9, x86::qword_ptr(x86::rdx, offsetof(TRowColumn, Cell)));
    FAsm.mov(x86::qword_ptr(x86::r9), x86::rax);
    FAsm.add(x86::rdx, sizeof(TRowColumn));
    FAsm.dec(x86::rcx);
    FAsm.jnz(inputs);
    FAsm.bind(body);
    FAsm.call(FStart);
    FAsm.cmp(x86::rax, static_cast<std::uint32_t>(FBlock.Count));
    FAsm.jne(stopped);
    FAsm.vmovsd(x86::qword_ptr(x86::r14, x86::r12, 3), x86::xmm0);
    FAsm.inc(x86::r12);
    FAsm.cmp(x86::r12, x86::r13);
    FAsm.jb(row);

    FAsm.bind(done);
    FAsm.mov(x86::eax, static_cast<std::uint32_t>(FBlock.Count));
    FAsm.bind(stopped);
    FAsm.mov(field(offsetof(TRowsFrame, Row)), x86::r12);
    FAsm.add(x86::rsp, 8);
    for (const x86::Gp& reg : {x86::r15, x86::r14, x86::r13, x86::r12, x86::rbp, x86::rbx})
        FAsm.pop(reg);
    FAsm.ret();
}

}  // namespace quenmar::detail::codegen
