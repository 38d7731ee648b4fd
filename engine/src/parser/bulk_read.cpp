// Bulk reads: one compiled list read for many rows of inputs, optionally on several threads.
#include <algorithm>
#include <limits>
#include <system_error>
#include <thread>

#include "evaluate/step_block.h"
#include "functions/function_table.h"
#include "functions/functions_routines.h"
#include "names/name_table.h"
#include "quenmar/parser.h"

namespace quenmar {

namespace {

// The class of an engine fault: its own for the five, Other for any other error.
template <typename TFault>
bool IsFault(const Exception& Error) {
    return dynamic_cast<const TFault*>(&Error) != nullptr;
}
TFaultClass ClassOf(const Exception& Error) {
    if (IsFault<EInvalidOp>(Error)) return TFaultClass::InvalidOp;
    if (IsFault<EZeroDivide>(Error)) return TFaultClass::ZeroDivide;
    if (IsFault<EOverflow>(Error)) return TFaultClass::Overflow;
    if (IsFault<EDivByZero>(Error)) return TFaultClass::DivByZero;
    if (IsFault<EIntOverflow>(Error)) return TFaultClass::IntOverflow;
    return TFaultClass::Other;
}

TRowFault FaultOf(std::size_t Row, std::exception_ptr Error) {
    TRowFault fault;
    fault.Row = Row;
    fault.Error = Error;
    try {
        std::rethrow_exception(Error);
    } catch (const Exception& e) {
        fault.Class = ClassOf(e);
        fault.Message = e.Message;
    } catch (const std::exception& e) {
        fault.Message = e.what();
    } catch (...) {
    }
    return fault;
}

// The rows First to Last of one block whose input variables live in Cells.
struct TRowRange {
    const TStepBlock* Block = nullptr;
    std::vector<double*> Cells;
    std::size_t First = 0, Last = 0;
    std::vector<TRowFault> Faults;
};

// One row read as a single read reads it, its inputs already in their cells.
void FinishRow(TRowRange& Range, std::size_t Row, double* Results, const auto& Read) {
    try {
        Results[Row] = Read();
    } catch (...) {
        Results[Row] = std::numeric_limits<double>::quiet_NaN();
        Range.Faults.push_back(FaultOf(Row, std::current_exception()));
    }
}

// What the code's row loop reads four rows at once from: each variable's four values (its
// column's, or its value in every lane for a variable that is no input) and a room of four values
// per step. Made once a read, when the code has the four-row path.
struct TLanes {
    std::vector<double> Values;
    std::vector<const double*> Columns;

    void Prepare(const TMachineCode& Code, std::size_t Steps,
                 const std::vector<detail::TRowColumn>& Inputs, detail::TRowsFrame& Frame) {
        const std::vector<double*>& variables = Code.FourRowVariables;
        Values.assign((variables.size() + Steps) * 4, 0.0);
        Columns.assign(variables.size(), nullptr);
        for (std::size_t j = 0; j < variables.size(); ++j) {
            for (const detail::TRowColumn& input : Inputs)
                if (input.Cell == variables[j]) Columns[j] = input.Values;
            if (!Columns[j]) std::fill_n(Values.begin() + 4 * j, 4, *variables[j]);
        }
        Frame.Lanes = Values.data();
        Frame.VariableColumns = Columns.data();
    }
};

// The rows run in the code's row loop once the block has code; a row the loop leaves to a step's
// own routine, and every row before the code comes, is read here.
void ReadRange(TRowRange& Range, const std::vector<const double*>& Values, double* Results) {
    const TStepBlock& block = *Range.Block;
    const std::size_t inputs = Range.Cells.size();
    std::vector<detail::TRowColumn> columns;
    for (std::size_t i = 0; i < inputs; ++i) columns.push_back({Values[i], Range.Cells[i]});
    detail::TRowsFrame frame{columns.data(), inputs, Results, 0, Range.Last};
    TLanes lanes;
    for (std::size_t row = Range.First; row < Range.Last; ++row) {
        if (block.Code) {
            if (block.Code->FourRows && !frame.Lanes)
                lanes.Prepare(*block.Code, block.Count, columns, frame);
            frame.Row = row;
            const detail::TMachineResult stop = block.Code->Rows(&frame);
            if (stop.Next == block.Count) return;
            row = frame.Row;
            FinishRow(Range, row, Results,
                      [&] { return detail::ContinueMachineCode(block, stop.Next); });
            continue;
        }
        for (std::size_t i = 0; i < inputs; ++i) *Range.Cells[i] = Values[i][row];
        FinishRow(Range, row, Results, [&] { return EvaluateStepBlock(block); });
    }
}

// A copy of a block for another thread: its own constant and result cells, and its own copy of
// every variable the list reads, so no cell is shared with the component or another thread.
struct TBlockCopy {
    TStepBlock Block;
    std::unique_ptr<double[]> Variables;
    // Where the copy keeps each input; the spare cell for an input the list does not read.
    std::vector<double*> InputCells;
    double Spare = 0;
};

std::unique_ptr<TBlockCopy> CopyBlock(const TStepBlock& Block, const std::vector<double*>& Inputs,
                                      TMachineCodeUse Use) {
    auto copy = std::make_unique<TBlockCopy>();
    const double* cells = Block.Cells.get();
    const auto owned = [&](const double* Cell) {
        return Cell >= cells && Cell < cells + Block.CellRoom;
    };
    std::vector<double*> variables;
    std::size_t used = 0;
    for (std::size_t i = 0; i < Block.Count; ++i) {
        for (double* cell : {Block.Steps[i].Arg1, Block.Steps[i].Arg2, Block.Steps[i].Dest}) {
            if (!cell) continue;
            if (owned(cell))
                used = std::max(used, static_cast<std::size_t>(cell - cells) + 1);
            else if (std::find(variables.begin(), variables.end(), cell) == variables.end())
                variables.push_back(cell);
        }
    }
    copy->Variables = std::make_unique<double[]>(std::max<std::size_t>(variables.size(), 1));
    for (std::size_t i = 0; i < variables.size(); ++i) copy->Variables[i] = *variables[i];
    const auto local = [&](double* Cell) -> double* {
        if (!Cell || owned(Cell)) return Cell;
        return copy->Variables.get() +
               (std::find(variables.begin(), variables.end(), Cell) - variables.begin());
    };
    std::vector<TCalcStep> steps(Block.Steps.get(), Block.Steps.get() + Block.Count);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        steps[i].Arg1 = local(steps[i].Arg1);
        steps[i].Arg2 = local(steps[i].Arg2);
        steps[i].Dest = local(steps[i].Dest);
        steps[i].Next = i + 1 < steps.size() ? &steps[i + 1] : nullptr;
    }
    copy->Block = BlockOfSteps(steps.empty() ? nullptr : steps.data(), cells, used);
    SetMachineCodeUse(copy->Block, Use);
    for (double* input : Inputs) {
        const auto found = std::find(variables.begin(), variables.end(), input);
        copy->InputCells.push_back(found == variables.end()
                                       ? &copy->Spare
                                       : copy->Variables.get() + (found - variables.begin()));
    }
    return copy;
}

// Whether a read of the block may read Cell: a step reads it, or a routine a parser or host added
// may (which the engine cannot see into). Rows need not set a cell no read reads.
bool MayRead(const TStepBlock& Block, const double* Cell) {
    for (std::size_t i = 0; i < Block.Count; ++i) {
        const TCalcStep& step = Block.Steps[i];
        if (step.Arg1 == Cell || step.Arg2 == Cell || step.Dest == Cell) return true;
        const bool function = step.Kind == skFunction1 || step.Kind == skFunction2;
        if (function && (step.Function == detail::fnNone || step.Function >= detail::fnFirstUser))
            return true;
    }
    return false;
}

}  // namespace

void TCustomParser::ReadRows(const std::vector<TRowInput>& Inputs, std::size_t Rows,
                             double* Results, std::vector<TRowFault>& Faults, unsigned Threads) {
    const TStepBlock& block = BlockOf(*FStepBlock);
    std::vector<double*> cells;
    std::vector<const double*> values;
    for (const TRowInput& input : Inputs) {
        double* const* cell = FVariables.Find(input.Name);
        if (cell && MayRead(block, *cell)) {
            cells.push_back(*cell);
            values.push_back(input.Values);
        }
    }
    // A thread's copy of the list costs far more than a few rows.
    constexpr std::size_t kRowsPerThread = 4096;
    std::size_t threads = std::max<std::size_t>(Threads, 1);
    threads = std::min(threads, std::max<std::size_t>(Rows / kRowsPerThread, 1));
    if (!block.Cells) threads = 1;

    std::vector<std::unique_ptr<TBlockCopy>> copies;
    std::vector<TRowRange> ranges(threads);
    for (std::size_t t = 0; t < threads; ++t) {
        ranges[t].First = Rows * t / threads;
        ranges[t].Last = Rows * (t + 1) / threads;
        if (t == 0) {
            ranges[t].Block = &block;
            ranges[t].Cells = cells;
        } else {
            copies.push_back(CopyBlock(block, cells, FMachineCodeUse));
            ranges[t].Block = &copies.back()->Block;
            ranges[t].Cells = copies.back()->InputCells;
        }
    }

    std::vector<double> saved;
    for (double* cell : cells) saved.push_back(*cell);
    std::vector<std::exception_ptr> failures(threads);
    std::vector<std::thread> workers;
    const auto work = [&](std::size_t t) {
        try {
            ReadRange(ranges[t], values, Results);
        } catch (...) {
            failures[t] = std::current_exception();
        }
    };
    // The rows of a thread that would not start are read here, after the caller's own.
    std::vector<std::size_t> here{0};
    for (std::size_t t = 1; t < threads; ++t) {
        try {
            workers.emplace_back(work, t);
        } catch (const std::system_error&) {
            here.push_back(t);
        }
    }
    for (const std::size_t t : here) work(t);
    for (std::thread& worker : workers) worker.join();
    for (std::size_t i = 0; i < cells.size(); ++i) *cells[i] = saved[i];
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);
    for (const TRowRange& range : ranges)
        Faults.insert(Faults.end(), range.Faults.begin(), range.Faults.end());
}

std::vector<std::string> TCustomParser::VariablesRead() const {
    std::vector<std::string> names;
    const auto note = [&](const double* Cell) {
        if (!Cell) return;
        for (const auto& [name, cell] : FVariables.AddedEntries())
            if (cell == Cell && std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(name);
    };
    for (PCalcStep step = FSteps; step; step = step->Next) {
        note(step->Arg1);
        note(step->Arg2);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool TCustomParser::DrawsRandomNumbers() const noexcept {
    for (PCalcStep step = FSteps; step; step = step->Next)
        if (step->Proc == &detail::StepRnd || step->Proc == &detail::StepRandom) return true;
    return false;
}

}  // namespace quenmar
