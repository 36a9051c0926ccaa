#pragma once

// Base of every styled object of the library (the last base of its class). It registers the object
// with the style registry, so that a theme switch re-applies the look of every live object in the
// order they were made. A style type of -1 means none.
class CDrawable
{
public:
    explicit CDrawable(int styleType);
    virtual ~CDrawable();

    // Re-applies the current palette's look for the object's style type.
    virtual void applyStyle() = 0;

    int styleType() const { return m_styleType; }
    bool hasStyleType() const { return m_styleType >= 0; }
    // A new value is stored and applied at once; the current value does nothing.
    void setStyleType(int styleType);

protected:
    CDrawable(const CDrawable &) = delete;
    CDrawable &operator=(const CDrawable &) = delete;

private:
    int m_styleType = -1;
};
