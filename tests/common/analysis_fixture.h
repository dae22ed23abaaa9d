// A test that analyses hand-made streams: each is written to a temporary
// folder and loaded without log file or message boxes, and the record is
// released after the test.
#pragma once

#include <gtest/gtest.h>

#include "analysis/analysis.h"
#include "common/quiet.h"
#include "common/stream_builder.h"
#include "common/temp_file.h"

namespace zunt_test {

class AnalysisTest : public ::testing::Test {
protected:
    void SetUp() override { SetLogEnabled(false); }
    void TearDown() override
    {
        if (currentInfo)
            ReleaseMPEG(currentInfo);
    }
    // name: the file's name in the folder, which says what kind of file it is.
    MpegInfo *Load(const Bytes &bytes, const char *name = "in.mpg")
    {
        return AnalyzeMPEG(dir.Write(name, bytes).c_str(), Quiet);
    }

    TempDir dir;
};

}  // namespace zunt_test
