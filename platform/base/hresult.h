#pragma once
// Result codes of the engine, in the shape the rendering and media code expects: 0 and positive
// values succeed, negative values fail. Every layer, the text drawing classes included, uses these
// codes and these names, so a result passes from one layer to the next unchanged. The numeric
// values are the widely known ones (0x80004005 is "unspecified failure"), so a code printed in a
// message or a bug report can be looked up anywhere.

#include <QString>

#include <cstdint>

using HRESULT = std::int32_t;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

constexpr std::uint32_t ERROR_FILE_NOT_FOUND = 2;
constexpr std::uint32_t ERROR_NOT_FOUND = 1168;

// A system error number as a failure code of facility 7 (0x8007xxxx); 0 stays success.
constexpr HRESULT HRESULT_FROM_WIN32(std::uint32_t error)
{
    return error == 0 ? S_OK : static_cast<HRESULT>((error & 0xFFFFu) | 0x80070000u);
}

constexpr bool SUCCEEDED(HRESULT hr)
{
    return hr >= 0;
}

constexpr bool FAILED(HRESULT hr)
{
    return hr < 0;
}

// The system text of a code: the sentence a failure message prints after the code itself
// ("<step>. HR=0x80004003.Invalid pointer"). Codes without a text of their own read
// "Unknown error 0x<code>" in lower-case hexadecimal.
QString hresultText(HRESULT hr);
