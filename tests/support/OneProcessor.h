// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Keeps the calling thread (and the threads it starts) on one processor while it lives,
// as `taskset -c 0` does for a whole process.
#include <sched.h>

#include <gtest/gtest.h>

class OneProcessor
{
public:
    OneProcessor()
    {
        m_saved = sched_getaffinity(0, sizeof m_before, &m_before) == 0;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        EXPECT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    }
    ~OneProcessor()
    {
        if (m_saved)
            (void)sched_setaffinity(0, sizeof m_before, &m_before);
    }
    OneProcessor(const OneProcessor&) = delete;
    OneProcessor& operator=(const OneProcessor&) = delete;

private:
    cpu_set_t m_before;
    bool m_saved = false;
};
