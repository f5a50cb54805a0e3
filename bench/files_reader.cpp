// Reading a large wave configuration: 10^5 signals in groups of 100, with the
// properties a saved file carries, into a builder that does nothing.

#include <Osk_Model/IBuilder.h>
#include <Osk_Model/OskReader.h>
#include <Osk_Model/OskReporter.h>

#include <benchmark/benchmark.h>

#include <string>

namespace {

class NullBuilder : public Osk_Model::IBuilder {
public:
    // Each parsed element and property is dropped, so the time is the parser's alone.
    void processStartElement(const Osk_Model::StringBase&, xercesc::AttributeList*) override {}
    void addProperty(const Osk_Model::StringBase&) override {}
    void processEndElement(const Osk_Model::StringBase&) override {}
};

// The header holds one auto database reference. WVObjectSize is signals / 100, so 100000 signals
// give size 1000. Each signal adds one wvobject with two properties.
std::string makeDocument(int signals) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<wave_config>\n"
                       "   <wave_state>\n   </wave_state>\n   <db_ref_list>\n"
                       "      <db_ref id=\"1\" type=\"auto\" path=\"sim/top.wdb\">\n"
                       "         <top_modules>\n            <top_module name=\"top\" />\n"
                       "         </top_modules>\n      </db_ref>\n   </db_ref_list>\n"
                       "   <WVObjectSize size=\"" +
                       std::to_string(signals / 100) + "\" />\n";
    for (int i = 0; i < signals; ++i) {
        // A group is opened at every multiple of 100 and closed at the 99th signal after it, so
        // signals 0–99 share group0.
        if (i % 100 == 0)
            text +=
                "   <wvobject fp_name=\"group" + std::to_string(i / 100) + "\" type=\"group\">\n";
        const std::string name = "sig" + std::to_string(i);
        text += "      <wvobject fp_name=\"/top/u_core/" + name +
                "\" type=\"logic\" db_ref_id=\"1\">\n"
                "         <obj_property name=\"ElementShortName\">" +
                name + "</obj_property>\n         <obj_property name=\"ObjectShortName\">" + name +
                "&amp;x</obj_property>\n      </wvobject>\n";
        if (i % 100 == 99)
            text += "   </wvobject>\n";
    }
    text += "</wave_config>\n";
    return text;
}

void BM_ReadConfigurationString(benchmark::State& state) {
    const std::string document = makeDocument(static_cast<int>(state.range(0)));
    NullBuilder builder;
    for (auto _ : state) {
        Osk_Model::OskReporter reporter;
        // A failed read marks the run with an error, but the loop goes on to its end.
        if (!Osk_Model::OskReader::readConfigurationString(document.c_str(), builder, reporter))
            state.SkipWithError("read failed");
    }
    // Bytes count the whole document once per iteration, e.g. two iterations of a 1 MB document
    // report 2 MB.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(document.size()));
    // Items count the signals read, the benchmark's argument times the iterations.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadConfigurationString)->Arg(100000)->Unit(benchmark::kMillisecond);

// The fixed cost of one read: initialising and terminating the XML library.
void BM_ReadSmallString(benchmark::State& state) {
    const std::string document = makeDocument(1);
    NullBuilder builder;
    for (auto _ : state) {
        Osk_Model::OskReporter reporter;
        // The result is kept from being optimised away, but it is never checked.
        benchmark::DoNotOptimize(
            Osk_Model::OskReader::readConfigurationString(document.c_str(), builder, reporter));
    }
}
BENCHMARK(BM_ReadSmallString)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
