// A dump given directly to render, value or edges with an early end is read
// only as far as that end, and only the values of what is shown are kept; what
// is printed or drawn is byte for byte what the whole import gives. An earlier
// import of the dump stays as it is.

#include "OskwaveRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

using OskTest::oskwave;
namespace fs = std::filesystem;

namespace {

const std::string kDir = OSK_TEST_BINARY_DIR;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(OskwaveEarlyWindowTest, ReadsADumpUpToTheEndAskedAndPrintsWhatTheWholeImportGives) {
    if (std::system("command -v iverilog >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "iverilog is not installed";
    const std::string vcd = kDir + "/early_design.vcd", vvp = kDir + "/early_design.vvp";
    const std::string wdb = kDir + "/early_design.wdb";  // the earlier import, beside the dump
    ASSERT_EQ(
        std::system(("iverilog -DVCD_FILE='\"" + vcd + "\"' -o " + vvp + " " + OSK_TEST_DATA_DIR +
                     "/vcd/progressive_design.v && vvp -n " + vvp + " >/dev/null")
                        .c_str()),
        0);
    ASSERT_EQ(oskwave({"import", vcd, "-o", wdb}).code, 0);
    const std::string imported = readFile(wdb);
    const auto stamp = fs::last_write_time(wdb);

    const std::string png = kDir + "/early.png";
    // Each command twice: on the dump, read up to its end, and on the whole import.
    const std::vector<std::vector<std::string>> commands = {
        {"render", "--vcd", vcd, "--from", "0ns", "--to", "3us", "--cursor", "2us", "-o", png},
        {"render", "--db", vcd, "--from", "1us", "--to", "25us", "-s", "count", "lfsr", "level",
         "wrapped", "-o", png},
        {"value", vcd, "lfsr", "1234ns"},
        {"value", vcd, "level", "7us", "--radix", "unsigned"},
        {"edges", vcd, "count", "--from", "1us", "--to", "2us"},
        {"edges", vcd, "wrapped", "--to", "30us"},
        // The bits of a vector, and edges up to the end of the run.
        {"render", "--vcd", vcd, "--to", "5us", "-s", "lfsr", "-e", "lfsr", "-o", png},
        {"edges", vcd, "count", "--from", "29us"},
    };
    for (std::vector<std::string> command : commands) {
        SCOPED_TRACE(command[0] + " " + command[2]);
        const OskTest::OskwaveResult early = oskwave(command);
        ASSERT_EQ(early.code, 0) << early.err;
        const std::string picture = readFile(png);
        for (std::string& arg : command)
            if (arg == vcd)
                arg = wdb;
        if (command[1] == "--vcd")
            command[1] = "--db";
        const OskTest::OskwaveResult whole = oskwave(command);
        ASSERT_EQ(whole.code, 0) << whole.err;
        EXPECT_EQ(early.out, whole.out);
        EXPECT_FALSE(early.out.empty());
        EXPECT_EQ(picture, readFile(png));
    }
    EXPECT_EQ(readFile(wdb), imported);
    EXPECT_EQ(fs::last_write_time(wdb), stamp);
    const std::string temporary =
        (fs::temp_directory_path() / ("oskwave-" + std::to_string(::getpid()) + ".wdb")).string();
    EXPECT_FALSE(fs::exists(temporary));
}

}  // namespace
