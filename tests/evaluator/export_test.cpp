// The shared library as the window program sees it: loaded by file path, the export bound by name.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "export_cases.h"
#include "export_check.h"
#include "orrin/orrin.h"

namespace {

// Loaded once and never closed, as the window program does: the nodes of the last call wait for a
// next call, and unloading would turn them into leaks.
class SharedLibrary : public testing::TestWithParam<ExportCase> {
protected:
    static void SetUpTestSuite() {
        handle_ = dlopen(ORRIN_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle_, nullptr) << dlerror();
        orrin_ = reinterpret_cast<OrrinFunction>(dlsym(handle_, "Orrin"));
        ASSERT_NE(orrin_, nullptr) << dlerror();
    }
    void SetUp() override { ASSERT_NE(orrin_, nullptr); }

    static void* handle_;
    static OrrinFunction orrin_;
};

void* SharedLibrary::handle_ = nullptr;
OrrinFunction SharedLibrary::orrin_ = nullptr;

TEST_P(SharedLibrary, Evaluates) { ExpectExportCase(orrin_, GetParam()); }

std::string CaseName(const testing::TestParamInfo<ExportCase>& row) { return row.param.name; }

INSTANTIATE_TEST_SUITE_P(Export, SharedLibrary, testing::ValuesIn(kExportCases), CaseName);

using SharedLibrarySequence = SharedLibrary;

TEST_F(SharedLibrarySequence, FailedCallLeavesTheNextOneClean) {
    double result = 0.0;
    EXPECT_EQ(orrin_("7/0#", &result), STATUS_DIV_ZERO);
    EXPECT_EQ(orrin_("1+2#", &result), STATUS_OK);
    EXPECT_EQ(result, 3.0);
}

TEST_F(SharedLibrarySequence, EveryCallIndependentOfThePreviousOne) {
    ExpectCallsIndependent(orrin_);
}

// Nothing else in the library answers to a name.
TEST_F(SharedLibrarySequence, InternalNamesAreHidden) {
    for (const char* name : {"EvaluateExpression", "_Z18EvaluateExpressionPKc", "_Z15CheckExpressionv",
                             "g_status", "PrecedenceTable", "g_allocate"}) {
        EXPECT_EQ(dlsym(handle_, name), nullptr) << name;
    }
}

}  // namespace
