#include "platform/base/hresult.h"

namespace {

struct CodeText
{
    std::uint32_t code;
    const char *text;
};

// One row per code the program returns or passes on. The sentences are the familiar ones for
// these codes, so a message reads the same whichever layer the failure came from.
constexpr CodeText codeTexts[] = {
    {0x00000000u, "The operation completed successfully."},
    {0x80004001u, "Not implemented"},
    {0x80004002u, "No such interface supported"},
    {0x80004003u, "Invalid pointer"},
    {0x80004005u, "Unspecified error"},
    {0x8000FFFFu, "Catastrophic failure"},
    {0x80070002u, "The system cannot find the file specified."},
    {0x80070005u, "Access is denied."},
    {0x8007000Eu, "Not enough memory resources are available to complete this operation."},
    {0x80070057u, "The parameter is incorrect."},
    {0x80070490u, "Element not found."},
};

} // namespace

QString hresultText(HRESULT hr)
{
    const std::uint32_t code = static_cast<std::uint32_t>(hr);
    for (const CodeText &row : codeTexts) {
        if (row.code == code)
            return QString::fromLatin1(row.text);
    }
    return QStringLiteral("Unknown error 0x%1").arg(QString::number(code, 16));
}
