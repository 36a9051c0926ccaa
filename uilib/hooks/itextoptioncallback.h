#pragma once

class QTextOption;

namespace Glob {

// Lets a widget adjust the default text option of the text document inside it, whatever Qt code
// sets that option (see registerTextOptionCallback).
class ITextOptionCallback
{
public:
    virtual void adjustTextOption(QTextOption &option) = 0;
    virtual ~ITextOptionCallback() = default;
};

} // namespace Glob
