/*
 * Checks that OskReader string reads leave Xerces in the initialisation state they found it in. A
 * read started with Xerces down brings it down again, whether the read succeeds or fails. A
 * caller's own Initialize outlasts a read, and a read nested inside another read's builder
 * callback does not end the outer parse. Reads on several threads, half of them failing, each give
 * the expected result. xercesIsUp is the probe throughout.
 */
#include "RecordingBuilder.h"

#include <Osk_Model/OskReader.h>

#include <gtest/gtest.h>

#include <xercesc/util/PlatformUtils.hpp>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using Osk_Model::OskReader;
using Osk_Model::test::RecordingBuilder;
using Osk_Model::test::RecordingReporter;

namespace {

const char kDocument[] = "<wave_config><wvobject fp_name=\"a\" type=\"logic\">"
                         "<obj_property name=\"Radix\">x&amp;y</obj_property></wvobject>"
                         "</wave_config>";

// Xerces drops its memory manager on the termination that balances the first
// initialisation.
bool xercesIsUp() {
    return xercesc::XMLPlatformUtils::fgMemoryManager != nullptr;
}

TEST(OskReaderLifecycleTest, EachReadTerminatesWhatItInitialised) {
    // ASSERT rather than EXPECT: if Xerces were already up here, the later checks that it is down
    // could not tell anything about the reads.
    ASSERT_FALSE(xercesIsUp());
    RecordingBuilder builder;
    RecordingReporter reporter;
    EXPECT_TRUE(OskReader::readConfigurationString(kDocument, builder, reporter));
    EXPECT_FALSE(xercesIsUp());
    // "<broken" is not well-formed, so this read takes the failure path, and the check after it
    // shows that path terminates as well.
    EXPECT_FALSE(OskReader::readConfigurationString("<broken", builder, reporter));
    EXPECT_FALSE(xercesIsUp());
}

TEST(OskReaderLifecycleTest, CallersOwnInitialisationSurvivesARead) {
    // Xerces initialisation is counted, so the read's own Terminate only balances its own
    // Initialize, and Xerces stays up until the matching Terminate below.
    xercesc::XMLPlatformUtils::Initialize();
    RecordingBuilder builder;
    RecordingReporter reporter;
    EXPECT_TRUE(OskReader::readConfigurationString(kDocument, builder, reporter));
    EXPECT_TRUE(xercesIsUp());
    xercesc::XMLPlatformUtils::Terminate();
    EXPECT_FALSE(xercesIsUp());
}

TEST(OskReaderLifecycleTest, ReadNestedInABuilderCallback) {
    RecordingBuilder inner;
    RecordingReporter innerReporter;
    bool innerResult = false;
    RecordingBuilder outer;
    outer.onStart = [&](const Osk_Model::StringBase& name) {
        if (name == "wvobject")
            innerResult = OskReader::readConfigurationString(kDocument, inner, innerReporter);
    };
    RecordingReporter reporter;
    // The outer parse goes on after the inner read has terminated its share.
    EXPECT_TRUE(OskReader::readConfigurationString(kDocument, outer, reporter));
    EXPECT_TRUE(innerResult);
    // The inner read parses the same document into its own builder, so its call list must equal
    // the outer one exactly.
    EXPECT_EQ(inner.calls, outer.calls);
    EXPECT_FALSE(xercesIsUp());
}

TEST(OskReaderLifecycleTest, ConcurrentReads) {
    RecordingBuilder reference;
    RecordingReporter referenceReporter;
    // The reference call list is built on one thread before any worker starts; every good
    // succeeding read must match it.
    ASSERT_TRUE(OskReader::readConfigurationString(kDocument, reference, referenceReporter));

    constexpr int kThreads = 4;
    constexpr int kReads = 40;
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kReads; ++i) {
                RecordingBuilder builder;
                RecordingReporter reporter;
                // Every other read fails, so both ends of the read run together.
                const bool failing = (i + t) % 2 == 1;
                const bool result = OskReader::readConfigurationString(
                    failing ? "<wave_config>" : kDocument, builder, reporter);
                // A failing read counts as good only with exactly one error ("<wave_config>" lacks
                // its end tag), and a succeeding read only with the reference calls; good is
                // atomic because all threads increment it.
                if (failing ? !result && reporter.errors.size() == 1
                            : result && builder.calls == reference.calls)
                    ++good;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(good.load(), kThreads * kReads);
    // After every thread has joined, each read's Terminate has balanced its Initialize, so Xerces
    // must be down.
    EXPECT_FALSE(xercesIsUp());
}

}  // namespace
