// Orrin.dll as the calculator uses it: loaded by its file name at run time, the export bound by
// name, called with stdcall. Runs under wine as a 32-bit Windows program.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "export_cases.h"
#include "orrin/orrin.h"

// What one call through OrrinProbeCall saw. The offsets are used by the assembly below.
struct ProbeRecord {
    uint32_t espBeforePush;      // 0
    uint32_t espAfterReturn;     // 4
    uint32_t ebxAfter;           // 8
    uint32_t esiAfter;           // 12
    uint32_t ediAfter;           // 16
    uint32_t ebpBefore;          // 20
    uint32_t ebpAfter;           // 24
    uint16_t controlWordBefore;  // 28
    uint16_t controlWordAfter;   // 30
};
static_assert(offsetof(ProbeRecord, espAfterReturn) == 4, "offsets used by the probe");
static_assert(offsetof(ProbeRecord, ebxAfter) == 8, "offsets used by the probe");
static_assert(offsetof(ProbeRecord, ebpBefore) == 20, "offsets used by the probe");
static_assert(offsetof(ProbeRecord, ebpAfter) == 24, "offsets used by the probe");
static_assert(offsetof(ProbeRecord, controlWordBefore) == 28, "offsets used by the probe");
static_assert(offsetof(ProbeRecord, controlWordAfter) == 30, "offsets used by the probe");

// The values the probe puts in ebx, esi and edi just before the call (literals in the assembly).
constexpr uint32_t kProbeEbx = 0x1B1B1B1B;
constexpr uint32_t kProbeEsi = 0x5151E515;
constexpr uint32_t kProbeEdi = 0xD1D1D1D1;

using AnyFunction = void (*)();

extern "C" {
// Calls function(expression, result) and records esp before the two pushes and after the return,
// so the difference is what the callee removed. It restores esp, ebp, the callee-saved registers
// and the x87 control word itself, so a misbehaving callee is measured rather than fatal.
int32_t OrrinProbeCall(AnyFunction function, const char* expression, double* result,
                       ProbeRecord* record);
// Breaks every rule the probe checks, then removes 8 bytes: proves that the probe notices.
void OrrinProbeClobberingCallee();
}

asm(R"(
    .text
    .globl _OrrinProbeCall
    .def _OrrinProbeCall; .scl 2; .type 32; .endef
_OrrinProbeCall:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl 20(%ebp), %edx
    movl %edx, probeRecordSlot
    movl %ebp, 20(%edx)
    fnstcw 28(%edx)
    movl 8(%ebp), %eax
    movl $0x1B1B1B1B, %ebx
    movl $0x5151E515, %esi
    movl $0xD1D1D1D1, %edi
    movl %esp, 0(%edx)
    pushl 16(%ebp)
    pushl 12(%ebp)
    call *%eax
    movl %esp, %ecx
    movl probeRecordSlot, %edx
    movl %ecx, 4(%edx)
    movl %ebx, 8(%edx)
    movl %esi, 12(%edx)
    movl %edi, 16(%edx)
    movl %ebp, 24(%edx)
    fnstcw 30(%edx)
    fldcw 28(%edx)
    movl 0(%edx), %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret

    .globl _OrrinProbeClobberingCallee
    .def _OrrinProbeClobberingCallee; .scl 2; .type 32; .endef
_OrrinProbeClobberingCallee:
    xorl %ebx, %ebx
    xorl %esi, %esi
    xorl %edi, %edi
    xorl %ebp, %ebp
    fldcw clobberedControlWord
    movl $-1, %eax
    ret $8

    .data
    .balign 4
probeRecordSlot:
    .long 0
clobberedControlWord:
    .word 0x0C7F
    .text
)");

void PrintTo(const ExportCase& row, std::ostream* out) {
    *out << '"' << row.text << '"';
}

namespace {

// A caller's double that the export must leave alone: a signalling NaN, which any trip through
// the x87 unit would turn quiet.
constexpr uint64_t kUntouchedBits = 0x7FF4C0FFEE0000A5ULL;

uint64_t BitsOf(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

double DoubleOf(uint64_t bits) {
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// esp before the pushes, less the 8 bytes pushed, is where a callee that removes nothing leaves it.
uint32_t BytesRemoved(const ProbeRecord& record) {
    return record.espAfterReturn - (record.espBeforePush - 8u);
}

int32_t __cdecl CdeclCallee(const char* expression, double* result) {
    *result = static_cast<double>(std::strlen(expression));
    return 77;
}

class OrrinDll : public testing::Test {
   protected:
    static void SetUpTestSuite() {
        module_ = LoadLibraryA("Orrin.dll");
        ASSERT_NE(module_, nullptr) << "LoadLibraryA failed with error " << GetLastError();
        byName_ = reinterpret_cast<AnyFunction>(GetProcAddress(module_, "Orrin"));
        byOrdinal_ = reinterpret_cast<AnyFunction>(GetProcAddress(module_, MAKEINTRESOURCEA(1)));
    }

    static void TearDownTestSuite() {
        if (module_ != nullptr) FreeLibrary(module_);
        module_ = nullptr;
    }

    void SetUp() override {
        ASSERT_NE(module_, nullptr);
        ASSERT_NE(byName_, nullptr) << "no export named Orrin";
    }

    static OrrinFunction Export() { return reinterpret_cast<OrrinFunction>(byName_); }

    static HMODULE module_;
    static AnyFunction byName_;
    static AnyFunction byOrdinal_;
};

HMODULE OrrinDll::module_ = nullptr;
AnyFunction OrrinDll::byName_ = nullptr;
AnyFunction OrrinDll::byOrdinal_ = nullptr;

TEST_F(OrrinDll, NameAndOrdinalOneBindTheSameExportAndNothingDecorated) {
    EXPECT_EQ(byOrdinal_, byName_);
    EXPECT_EQ(GetProcAddress(module_, "Orrin@8"), nullptr);
    EXPECT_EQ(GetProcAddress(module_, "_Orrin@8"), nullptr);
    EXPECT_EQ(GetProcAddress(module_, MAKEINTRESOURCEA(2)), nullptr);
}

std::string VersionString(const std::vector<char>& info, const char* key) {
    struct Translation {
        WORD language;
        WORD codePage;
    };
    Translation* translation = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(info.data(), "\\VarFileInfo\\Translation",
                        reinterpret_cast<void**>(&translation), &length) ||
        length < sizeof(Translation)) {
        return "<no translation>";
    }
    char path[96];
    std::snprintf(path, sizeof path, "\\StringFileInfo\\%04x%04x\\%s",
                  static_cast<unsigned>(translation->language),
                  static_cast<unsigned>(translation->codePage), key);
    char* value = nullptr;
    if (!VerQueryValueA(info.data(), path, reinterpret_cast<void**>(&value), &length) ||
        length == 0) {
        return "<missing>";
    }
    return std::string(value);
}

TEST_F(OrrinDll, VersionResourceSays1_0_0_1) {
    char path[MAX_PATH];
    ASSERT_NE(GetModuleFileNameA(module_, path, sizeof path), 0u);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path, &ignored);
    ASSERT_NE(size, 0u) << "no version resource, error " << GetLastError();
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoA(path, 0, size, info.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00000001u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0x00000001u);

    EXPECT_EQ(VersionString(info, "FileVersion"), "1.0.0.1");
    EXPECT_EQ(VersionString(info, "ProductVersion"), "1.0.0.1");
    EXPECT_EQ(VersionString(info, "ProductName"), "Orrin");
}

// The probe itself, against callees whose behaviour is known.
TEST(CallProbe, MeasuresWhatTheCalleeRemovesAndRestores) {
    double result = 0;
    ProbeRecord cdeclRecord{};
    EXPECT_EQ(
        OrrinProbeCall(reinterpret_cast<AnyFunction>(&CdeclCallee), "12345", &result, &cdeclRecord),
        77);
    EXPECT_EQ(result, 5.0);
    EXPECT_EQ(BytesRemoved(cdeclRecord), 0u);
    EXPECT_EQ(cdeclRecord.ebxAfter, kProbeEbx);
    EXPECT_EQ(cdeclRecord.esiAfter, kProbeEsi);
    EXPECT_EQ(cdeclRecord.ediAfter, kProbeEdi);
    EXPECT_EQ(cdeclRecord.ebpAfter, cdeclRecord.ebpBefore);
    EXPECT_EQ(cdeclRecord.controlWordAfter, cdeclRecord.controlWordBefore);

    ProbeRecord clobbered{};
    EXPECT_EQ(OrrinProbeCall(&OrrinProbeClobberingCallee, "", &result, &clobbered), -1);
    EXPECT_EQ(BytesRemoved(clobbered), 8u);
    EXPECT_NE(clobbered.ebxAfter, kProbeEbx);
    EXPECT_NE(clobbered.esiAfter, kProbeEsi);
    EXPECT_NE(clobbered.ediAfter, kProbeEdi);
    EXPECT_NE(clobbered.ebpAfter, clobbered.ebpBefore);
    EXPECT_NE(clobbered.controlWordAfter, clobbered.controlWordBefore);

    uint16_t controlWord = 0;
    asm volatile("fnstcw %0" : "=m"(controlWord));
    EXPECT_EQ(controlWord, clobbered.controlWordBefore) << "the probe restores the control word";
}

class OrrinCase : public OrrinDll, public testing::WithParamInterface<ExportCase> {
   protected:
    // The caller's double after the call: the value bits on STATUS_OK, else the caller's own.
    static uint64_t ExpectedBits(const ExportCase& row) {
        return row.status == STATUS_OK ? BitsOf(row.value) : kUntouchedBits;
    }
};

TEST_P(OrrinCase, ThroughTheStdcallPointer) {
    const ExportCase& row = GetParam();
    double result = DoubleOf(kUntouchedBits);
    EXPECT_EQ(Export()(row.text, &result), row.status);
    EXPECT_EQ(BitsOf(result), ExpectedBits(row)) << "value " << result;
}

TEST_P(OrrinCase, KeepsTheStdcallContract) {
    const ExportCase& row = GetParam();
    double result = DoubleOf(kUntouchedBits);
    ProbeRecord record{};
    EXPECT_EQ(OrrinProbeCall(byName_, row.text, &result, &record), row.status);
    EXPECT_EQ(BitsOf(result), ExpectedBits(row));
    EXPECT_EQ(BytesRemoved(record), 8u) << "stdcall: the callee removes its two arguments";
    EXPECT_EQ(record.ebxAfter, kProbeEbx);
    EXPECT_EQ(record.esiAfter, kProbeEsi);
    EXPECT_EQ(record.ediAfter, kProbeEdi);
    EXPECT_EQ(record.ebpAfter, record.ebpBefore);
    EXPECT_EQ(record.controlWordAfter, record.controlWordBefore);
}

// A host may leave the x87 unit at a lower precision or another rounding (Direct3D sets single
// precision, the Microsoft C runtime double): the operands must still read as the nearest double,
// as they do on x86-64. The expected values are the compiler's own reading of each literal.
struct X87Setting {
    const char* name;
    uint16_t controlWord;
};

class OrrinUnderHostX87 : public OrrinDll, public testing::WithParamInterface<X87Setting> {};

TEST_P(OrrinUnderHostX87, ReadsEveryRunAsTheNearestDouble) {
    struct Row {
        const char* text;
        double value;
    };
    static const Row rows[] = {
        {"99999999#", 99999999.0},
        {"16777217#", 16777217.0},
        {"123456789*1#", 123456789.0},
        {"9007199254740993#", 9007199254740993.0},
        {"9007199254740995#", 9007199254740995.0},
        {"123456789012345679#", 123456789012345679.0},
        {"9223372036854775809#", 9223372036854775809.0},
        {"9223372036854776833#", 9223372036854776833.0},
        {"9999999999999999999#", 9999999999999999999.0},
        {"18446744073709549568+0#", 18446744073709549568.0},
        {"1234567890123456789-1#", 1234567890123456789.0 - 1.0},
    };
    const uint16_t wanted = GetParam().controlWord;
    for (const Row& row : rows) {
        double result = DoubleOf(kUntouchedBits);
        uint16_t before = 0;
        uint16_t after = 0;
        asm volatile("fnstcw %0\n\tfldcw %1" : "=m"(before) : "m"(wanted));
        const int32_t status = Export()(row.text, &result);
        asm volatile("fnstcw %0\n\tfldcw %1" : "=m"(after) : "m"(before));
        EXPECT_EQ(status, STATUS_OK) << row.text;
        EXPECT_EQ(BitsOf(result), BitsOf(row.value)) << row.text << " read as " << result;
        EXPECT_EQ(after, wanted) << "the caller's control word must come back as it was";
    }
}

INSTANTIATE_TEST_SUITE_P(ControlWords, OrrinUnderHostX87,
                         testing::Values(X87Setting{"Extended", 0x037F},
                                         X87Setting{"Double", 0x027F},
                                         X87Setting{"Single", 0x007F},
                                         X87Setting{"DoubleTowardZero", 0x0E7F}),
                         [](const testing::TestParamInfo<X87Setting>& param) {
                             return std::string(param.param.name);
                         });

INSTANTIATE_TEST_SUITE_P(ExportCases, OrrinCase, testing::ValuesIn(kExportCases),
                         [](const testing::TestParamInfo<ExportCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
