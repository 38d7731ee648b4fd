#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/scratch_folder.h"

namespace quenmar::test {

using TArgs = std::vector<std::string>;

// Each test gets a folder of its own for the files it hands to the program.
class QuenmarCompute : public ScratchFolder {
protected:
    // The command line: the program, then Args.
    static TArgs ProgramAnd(const TArgs& Args) {
        TArgs all{QUENMAR_COMPUTE_PROGRAM};
        all.insert(all.end(), Args.begin(), Args.end());
        return all;
    }

    // A run of the program with Args, nothing on standard input and the "C" locale, for a test
    // to adjust.
    static TProgramRun RunOf(const TArgs& Args) {
        TProgramRun run;
        run.Args = ProgramAnd(Args);
        return run;
    }

    // Runs the program with Args, Input on standard input and only Environment set (the "C"
    // locale unless a test says otherwise).
    static TProgramResult Run(const TArgs& Args, const std::string& Input = "",
                              TArgs Environment = {"LC_ALL=C"}) {
        TProgramRun run = RunOf(Args);
        run.Input = Input;
        run.Environment = std::move(Environment);
        return RunProgram(run);
    }
};

// A worksheet of 20,000 assignments, more than a pipe holds: its task-file bytes, and its lines as
// computed, each followed by Break.
struct TLongWorksheet {
    std::string Bytes, Computed;
};
inline TLongWorksheet LongWorksheet(const std::string& Break) {
    TLongWorksheet sheet;
    for (int i = 0; i < 20000; ++i) {
        sheet.Bytes += "x=" + std::to_string(i) + "\r\n";
        sheet.Computed += "x=" + std::to_string(i) + " : " + std::to_string(i) + Break;
    }
    return sheet;
}

// The outcome expected of one run.
inline void ExpectRun(const TProgramResult& Result, int Status, const std::string& Out,
                      const std::string& Err) {
    EXPECT_EQ(Result.Status, Status);
    EXPECT_EQ(Result.Out, Out);
    EXPECT_EQ(Result.Err, Err);
}

}  // namespace quenmar::test
