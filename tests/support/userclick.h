#pragma once

class QWidget;

namespace kvtest {

// A click as the button sees it from a user: the pointer enters, presses and lets go.
void userClick(QWidget *button);

} // namespace kvtest
