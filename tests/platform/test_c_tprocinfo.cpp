/*
 * Feeds fixed texts in the format of Linux's proc files to the parsers for processor times, memory
 * and processor name. Each parser returns false for text it cannot use and otherwise answers
 * through its reference parameters. The last test reads the running system, where the numbers are
 * unknown, so it checks only how they relate.
 */
#include "c_tprocinfo.h"

#include <gtest/gtest.h>

TEST(ProcInfo, ParsesCPUTimes)
{
    quint64 idle = 0, total = 0;
    // user nice system idle iowait irq softirq steal guest guest_nice
    ASSERT_TRUE(C_TProcInfo::ParseCPUTimes("cpu  4311 7 1684 424951 321 3 326 2 99 98\ncpu0 1 2 3 4\n", idle, total));
    // Waiting for I/O counts as idle: 424951 + 321 = 425272. The total takes the first eight
    // fields, 431605, and leaves out 99 and 98, because Linux already includes guest time in user
    // and nice.
    EXPECT_EQ(idle, 424951u + 321u);
    EXPECT_EQ(total, 4311u + 7u + 1684u + 424951u + 321u + 3u + 326u + 2u);
    // Older kernels give fewer fields.
    ASSERT_TRUE(C_TProcInfo::ParseCPUTimes("cpu 10 20 30 40\n", idle, total));
    // Without an iowait field idle is the fourth number alone, and the total is 10 + 20 + 30 + 40.
    EXPECT_EQ(idle, 40u);
    EXPECT_EQ(total, 100u);

    EXPECT_FALSE(C_TProcInfo::ParseCPUTimes("", idle, total));
    // A line for a single core must not be taken for the sum line, although it starts with the
    // same letters.
    EXPECT_FALSE(C_TProcInfo::ParseCPUTimes("cpu0 1 2 3 4 5\n", idle, total));
    EXPECT_FALSE(C_TProcInfo::ParseCPUTimes("cpu 1 2 x 4 5\n", idle, total));
    EXPECT_FALSE(C_TProcInfo::ParseCPUTimes("cpu 1 2\n", idle, total));
}

TEST(ProcInfo, ParsesMemory)
{
    quint64 total = 0, available = 0;
    ASSERT_TRUE(C_TProcInfo::ParseMemory("MemTotal:       24682124 kB\nMemFree:        23745572 kB\n"
                                         "MemAvailable:   23766704 kB\n", total, available));
    // The file gives units of 1024 bytes and the parser answers bytes.
    EXPECT_EQ(total, 24682124ull * 1024);
    EXPECT_EQ(available, 23766704ull * 1024);
    // MemFree does not stand in for a missing MemAvailable.
    EXPECT_FALSE(C_TProcInfo::ParseMemory("MemTotal: 100 kB\nMemFree: 50 kB\n", total, available));
    EXPECT_FALSE(C_TProcInfo::ParseMemory("MemTotal: lots kB\nMemAvailable: 5 kB\n", total, available));
}

TEST(ProcInfo, ParsesCPUName)
{
    QString name;
    ASSERT_TRUE(C_TProcInfo::ParseCPUName("processor\t: 0\nmodel name\t: AMD EPYC 7B13 64-Core Processor\n", name));
    EXPECT_EQ(name, "AMD EPYC 7B13 64-Core Processor");
    // The key "model" must not match in place of "model name"; below, a key without a value fails
    // too.
    EXPECT_FALSE(C_TProcInfo::ParseCPUName("processor\t: 0\nmodel\t\t: 1\n", name));
    EXPECT_FALSE(C_TProcInfo::ParseCPUName("model name\t:\n", name));
}

TEST(ProcInfo, ReadsThisSystem)
{
    quint64 idle = 0, total = 0, memory = 0, available = 0;
    EXPECT_TRUE(C_TProcInfo::ReadCPUTimes(idle, total));
    EXPECT_GT(total, 0u);
    EXPECT_LE(idle, total);
    EXPECT_TRUE(C_TProcInfo::ReadMemory(memory, available));
    EXPECT_GT(memory, 0u);
    EXPECT_LE(available, memory);
    EXPECT_EQ(C_TProcInfo::GetRoot(), "/proc");
}
