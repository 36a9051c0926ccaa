/*
 * Wraps a function for the pool, calling it between the generator's jobTaken and jobDone.
 */
#include "engine/thumbs/thumbtask.h"

#include "engine/poolhandover.h"
#include "engine/thumbs/thumbgenerator.h"

thumbtask::thumbtask(ThumbGenerator *generator, std::function<void()> work)
    : m_generator(generator)
    , m_work(std::move(work))
{
    setAutoDelete(true);
}

void thumbtask::run()
{
    PoolHandOver::arrived();
    ThumbGenerator *generator = m_generator;
    generator->jobTaken(this);
    // A stopping generator skips the work, but jobDone is still called.
    if (!generator->stopping())
        m_work();
    // The generator may be gone once this returns.
    generator->jobDone();
}
