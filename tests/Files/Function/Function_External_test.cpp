// external_define, external_call and external_free from game code, against
// the library the tests build.
#include "FunctionFixture.h"

#include "Host/Dll/HostDll.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using External = vl_test::FunctionTest;

const std::string kLibrary = std::string("'") + VL_TEST_EXTERNAL_LIBRARY + "'";

TEST_F(External, GameCodeDefinesCallsAndFreesLibraryFunctions)
{
    // (string, real, string, real) with a string result; then the fixed forms.
    EXPECT_EQ(Run("var d; d = external_define(" + kLibrary +
                  ", 'show4', 0, 1, 4, 1, 0, 1, 0);"
                  "return external_call(d, 'a', 1.5, 'b', 2);"),
              "'a|1.5|b|2'");
    EXPECT_EQ(Run("var d; d = external_define2(" + kLibrary + ", 'no_such', 0, 0, 0); return d;"), "-1");
    EXPECT_EQ(LastError(), "Error defining an external function.");
    EXPECT_EQ(Run("var d; d = external_define5(" + kLibrary +
                  ", 'weigh5', 0);"
                  "return external_call5(d, 1, 2, 3, 4, 5);"),
              "55");
    EXPECT_EQ(Run("var d; d = external_define1(" + kLibrary +
                  ", 'length1', 1, 0);"
                  "external_free(" +
                  kLibrary + "); return external_call1(d, 'abc');"),
              "0");
    EXPECT_EQ(LastError(), "");
}
} // namespace
