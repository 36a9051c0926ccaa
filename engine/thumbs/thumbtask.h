#pragma once
// A strip or project job of the thumbnail generator: a function run once on a pool thread, with the
// generator's bookkeeping around it, so that the generator can take it back out of the pool before
// it starts and knows when it has ended.
//
// Threads: made on the generator's thread, run once on a pool thread, deleted by the pool.

#include <QRunnable>

#include <functional>

class ThumbGenerator;

class thumbtask : public QRunnable
{
public:
    thumbtask(ThumbGenerator *generator, std::function<void()> work);
    void run() override;

private:
    ThumbGenerator *m_generator = nullptr;
    std::function<void()> m_work;
};
