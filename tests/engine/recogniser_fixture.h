#pragma once

// Tables shared by the recogniser and compiler tests: the eight predefined variables and a few
// functions of one and two arguments with routines of their own.

#include <cmath>
#include <map>
#include <string>

#include "names/name_table.h"
#include "steps/step_list.h"

namespace quenmar::test_support {

inline void TestSin(PCalcStep Step) { *Step->Dest = std::sin(*Step->Arg1); }
inline void TestCos(PCalcStep Step) { *Step->Dest = std::cos(*Step->Arg1); }
inline void TestExp(PCalcStep Step) { *Step->Dest = std::exp(*Step->Arg1); }
inline void TestMax(PCalcStep Step) { *Step->Dest = std::fmax(*Step->Arg1, *Step->Arg2); }
inline void TestMin(PCalcStep Step) { *Step->Dest = std::fmin(*Step->Arg1, *Step->Arg2); }

struct TTables {
    double Cells[8] = {1, 2, 3, 4, 5, 6, 7, 8};  // A, B, C, D, E, X, Y, T
    TVariableTable Variables{TDuplicates::Ignore};
    TFunctionTable Functions1{TDuplicates::Error};
    TFunctionTable Functions2{TDuplicates::Error};

    TTables() {
        const char* names[] = {"A", "B", "C", "D", "E", "X", "Y", "T"};
        for (int i = 0; i < 8; ++i) Variables.Add(names[i], &Cells[i]);
        Functions1.Add("SIN", TestSin);
        Functions1.Add("COS", TestCos);
        Functions1.Add("EXP", TestExp);
        Functions2.Add("MAX", TestMax);
        Functions2.Add("MIN", TestMin);
    }

    // The name under which a cell or a routine is registered, empty when none.
    std::string NameOf(const double* Cell) const {
        for (const auto& [name, cell] : Variables.Items())
            if (cell == Cell) return name;
        return "";
    }
    std::string NameOf(TStepProc Routine) const {
        for (const TFunctionTable* table : {&Functions1, &Functions2})
            for (const auto& [name, routine] : table->Items())
                if (routine == Routine) return name;
        return "";
    }
};

}  // namespace quenmar::test_support
