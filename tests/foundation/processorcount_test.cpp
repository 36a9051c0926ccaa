#include "foundation/processorcount.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <sched.h>
#include <thread>

// The count agrees with coreutils' nproc, which reads the same affinity mask the way a user's
// `taskset` or a CI runner's cpuset sets it.
TEST(ProcessorCount, MatchesNproc)
{
    QProcess nproc;
    nproc.start(QStringLiteral("nproc"), QStringList());
    ASSERT_TRUE(nproc.waitForFinished(10000));
    EXPECT_EQ(usableProcessorCount(), nproc.readAllStandardOutput().trimmed().toInt());
}

// A thread limited to one processor counts one, whatever the machine has.
TEST(ProcessorCount, FollowsTheAffinityOfTheCallingThread)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof(allowed), &allowed), 0);
    int first = 0;
    while (!CPU_ISSET(first, &allowed))
        ++first;
    int counted = 0;
    std::thread limited([&] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        if (sched_setaffinity(0, sizeof(one), &one) == 0)
            counted = usableProcessorCount();
    });
    limited.join();
    EXPECT_EQ(counted, 1);
}
