// The shared result codes: their values, the facility-7 wrapping of system error numbers, and the
// texts that failure messages print after a code.

#include "platform/base/hresult.h"

#include <gtest/gtest.h>

// Two table-driven tests. The first casts each code to 32 unsigned bits, so that negative codes
// can be compared with plain hexadecimal literals, and checks SUCCEEDED and FAILED as exact
// opposites. The second compares the whole text, full stops included. All checks are EXPECTs, so
// one wrong row does not hide the rows after it.
TEST(HResult, CodesKeepTheirValuesAndSigns)
{
    struct Case
    {
        HRESULT code;
        std::uint32_t bits;
        bool succeeded;
    };
    // The wrapped rows hold the two edges of HRESULT_FROM_WIN32: 0 stays 0 and counts as success
    // instead of becoming 0x80070000, and only the low 16 bits of a number are kept, so 0x12345
    // ends as 0x80072345.
    const Case cases[] = {
        {S_OK, 0x00000000u, true},
        {S_FALSE, 0x00000001u, true},
        {E_NOTIMPL, 0x80004001u, false},
        {E_NOINTERFACE, 0x80004002u, false},
        {E_POINTER, 0x80004003u, false},
        {E_FAIL, 0x80004005u, false},
        {E_UNEXPECTED, 0x8000FFFFu, false},
        {E_ACCESSDENIED, 0x80070005u, false},
        {E_OUTOFMEMORY, 0x8007000Eu, false},
        {E_INVALIDARG, 0x80070057u, false},
        {HRESULT_FROM_WIN32(0), 0x00000000u, true},
        {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), 0x80070002u, false},
        {HRESULT_FROM_WIN32(ERROR_NOT_FOUND), 0x80070490u, false},
        {HRESULT_FROM_WIN32(0x12345u), 0x80072345u, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(static_cast<std::uint32_t>(c.code), c.bits) << std::hex << c.bits;
        // S_FALSE is the row that matters here: it is not zero, yet it succeeds, because the sign
        // decides and not equality with S_OK.
        EXPECT_EQ(SUCCEEDED(c.code), c.succeeded) << std::hex << c.bits;
        EXPECT_EQ(FAILED(c.code), !c.succeeded) << std::hex << c.bits;
    }
}

TEST(HResult, EveryCodeHasTheTextMessagesPrint)
{
    struct Case
    {
        HRESULT code;
        const char *text;
    };
    const Case cases[] = {
        {S_OK, "The operation completed successfully."},
        {E_NOTIMPL, "Not implemented"},
        {E_NOINTERFACE, "No such interface supported"},
        {E_POINTER, "Invalid pointer"},
        {E_FAIL, "Unspecified error"},
        {E_UNEXPECTED, "Catastrophic failure"},
        {E_ACCESSDENIED, "Access is denied."},
        {E_OUTOFMEMORY, "Not enough memory resources are available to complete this operation."},
        {E_INVALIDARG, "The parameter is incorrect."},
        {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), "The system cannot find the file specified."},
        {HRESULT_FROM_WIN32(ERROR_NOT_FOUND), "Element not found."},
        // Anything else names its code, in the lower-case hexadecimal the messages use.
        {S_FALSE, "Unknown error 0x1"},
        {static_cast<HRESULT>(0x887A0005u), "Unknown error 0x887a0005"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(hresultText(c.code), QString::fromLatin1(c.text)) << std::hex << quint32(c.code);
}
