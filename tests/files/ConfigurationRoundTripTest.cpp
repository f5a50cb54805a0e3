// Write a configuration, read it into a new model, write it again: the two
// files are the same bytes, and every name, label and value survives.

#include "ModelFileFixture.h"

#include <Osk_Model/Marker.h>
#include <Osk_Model/OskReporter.h>
#include <Osk_Model/WVArray.h>
#include <Osk_Model/WVVBus.h>

#include <gmock/gmock.h>

using namespace filetest;
using Osk_Model::Marker;
using Osk_Model::Model;
using Osk_Model::OskReporter;
using Osk_Model::WVArray;
using Osk_Model::WVBridgeData;
using Osk_Model::WVCompound;
using Osk_Model::WVDataObject;
using testing::HasSubstr;
using testing::Not;

namespace {

// Markup characters, non-ASCII UTF-8 (2, 3 and 4 bytes) and a line break.
const std::string kMarkup = "a & b < c > d \"e\" 'f'";
const std::string kUnicode = "na\xC3\xAFve \xE2\x80\x93 \xE2\x9C\x93 \xF0\x9F\x8C\x8A";
const std::string kTwoLines = "first line\nsecond\tline";

class RoundTrip : public ModelFiles {
protected:
    // The configuration a user builds: two databases, groups, a virtual
    // bus, arrays with and without changed elements, dividers, markers.
    void build(Model& model) {
        model.getDbRefList().getAutoDbRef();  // the sample, active now
        openChip();
        Osk_Model::Configuration& config = *model.getConfiguration();
        const auto put = [&](WVDataObject* parent, WVDataObject* obj) {
            ASSERT_NE(obj, nullptr);
            if (parent)
                ASSERT_TRUE(model.insertWVObjectAt(parent, 1 << 30, obj));
            else
                ASSERT_TRUE(model.addWVObject(obj, nullptr, 0));
        };

        WVDataObject* group = special(model, "group", "G1 " + kMarkup);
        group->setProperty("Comment", kUnicode + " " + kMarkup);
        group->setDefault(false);
        put(nullptr, group);
        put(group, make(model, "/top/clk"));
        WVDataObject* count8 = make(model, "/top/count8");  // elements made, none changed
        put(group, count8);
        ASSERT_NE(dynamic_cast<WVArray*>(count8)->getAt(0), nullptr);
        WVDataObject* inner = special(model, "group", kUnicode);
        put(group, inner);
        put(inner, special(model, "divider", "-- " + kUnicode + " --"));

        WVDataObject* mem = make(model, "/top/mem");  // one element changed
        put(nullptr, mem);
        WVDataObject* element = dynamic_cast<WVArray*>(mem)->getAt(2);
        ASSERT_NE(element, nullptr);
        element->setProperty("Radix", "hex");
        element->setProperty("Comment", kTwoLines);
        element->setDefault(false);
        put(nullptr, make(model, "/top/cfg"));  // a record, never opened

        WVDataObject* cycles = make(model, "/top/cycles");
        cycles->setProperty("Radix", "dec");
        cycles->setProperty("Comment", kTwoLines + " " + kMarkup);
        cycles->setDefault(false);
        put(nullptr, cycles);

        auto* bus = dynamic_cast<Osk_Model::WVVBus*>(special(model, "vbus", "bus " + kMarkup));
        bus->setDbRef(model.getDbRefList().getAutoDbRef());
        put(nullptr, bus);
        put(bus, make(model, "/top/rst_n"));
        put(bus, make(model, "/top/cpu/zero"));

        const std::string chip = "@" + databases.getDatabase(1)->getName().str();
        WVDataObject* chipGroup = special(model, "group", "chip");
        put(nullptr, chipGroup);
        put(chipGroup, make(model, chip + "/chip/a"));
        put(chipGroup, make(model, chip + "/chip/bus"));
        put(chipGroup, make(model, chip + "/bench/ok"));
        put(nullptr, make(model, chip + "/chip/core/n"));
        put(nullptr, special(model, "divider", kTwoLines));

        for (Marker* marker : {new Marker(1000, "M1 " + kMarkup), new Marker(-250, kUnicode),
                               new Marker(5 * kNs, kTwoLines)}) {
            m_markers.emplace_back(marker);
            config.addMarker(marker);
        }
    }

    std::vector<std::unique_ptr<Marker>> m_markers;  // the viewer's
};

TEST_F(RoundTrip, SecondWriteIsByteForByteTheFirst) {
    Model& first = newModel();
    build(first);
    ASSERT_EQ(first.getDbRefList().getNumDbRefs(), 2);
    const std::string text = written(first, "roundtrip1.wcfg");

    Model& second = newModel();
    OskReporter reporter;
    ASSERT_TRUE(second.read(scratch("roundtrip1.wcfg"), reporter, false))
        << reporter.getErrorText().str();
    EXPECT_FALSE(reporter.hasWarning());
    EXPECT_EQ(written(second, "roundtrip2.wcfg"), text);
    // The same tree, once the array opened in the first is opened here too. Only
    // the full path names of groups, dividers and buses differ: made from
    // their first names, they are system defaults and not saved.
    auto* count8 = dynamic_cast<WVArray*>(
        dynamic_cast<WVCompound*>(second.getConfiguration()->getAt(0))->getAt(1));
    ASSERT_NE(count8, nullptr);
    count8->getAt(0);
    EXPECT_EQ(dumpTree(*second.getConfiguration(), false),
              dumpTree(*first.getConfiguration(), false));
    EXPECT_TRUE(console.lines.empty()) << console.all();

    // Both references, with their modules, went into the new model.
    ASSERT_EQ(second.getDbRefList().getNumDbRefs(), 2);
    Osk_Model::IDbRef* chipRef = second.getDbRefList().getDbRef(1);
    EXPECT_EQ(chipRef->getPath().str(), chipDatabasePath());
    EXPECT_FALSE(chipRef->isAuto());
    EXPECT_EQ(chipRef->getDatabase(), databases.getDatabase(1));
    EXPECT_TRUE(second.getDbRefList().getDbRef(0)->isAuto());

    // Markers keep time and label.
    const auto& markers = second.getConfiguration()->getMarkers();
    ASSERT_EQ(markers.getSize(), 3);
    EXPECT_EQ(markers.getAt(0)->getLabel().str(), "M1 " + kMarkup);
    EXPECT_EQ(markers.getAt(1)->getTime(), -250);
    EXPECT_EQ(markers.getAt(1)->getLabel().str(), kUnicode);
    EXPECT_EQ(markers.getAt(2)->getLabel().str(), kTwoLines);

    // Objects are bound to the data of their own database.
    const WVCompound& root = *second.getConfiguration();
    WVDataObject* chipA = dynamic_cast<WVCompound*>(root.getAt(5))->WVCompound::getAt(0);
    ASSERT_NE(chipA, nullptr);
    ASSERT_NE(dynamic_cast<WVBridgeData*>(chipA)->getDataObject(), nullptr);
    EXPECT_EQ(dynamic_cast<WVBridgeData*>(chipA)->getDbRef(), chipRef);
    EXPECT_EQ(second.getNextTransitionTime(chipA, 0), 10 * kNs);
}

TEST_F(RoundTrip, FileHoldsWhatTheFormatSays) {
    Model& model = newModel();
    build(model);
    const std::string text = written(model, "roundtrip_format.wcfg");
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<wave_config>\n", 0), 0u);
    // Escaped markup, UTF-8 as it is, line breaks kept in attributes as references.
    EXPECT_THAT(text,
                HasSubstr("fp_name=\"G1 a &amp; b &lt; c &gt; d &quot;e&quot; &apos;f&apos;\""));
    EXPECT_THAT(text, HasSubstr("label=\"" + kUnicode + "\""));
    EXPECT_THAT(text, HasSubstr("label=\"first line&#10;second&#9;line\""));
    EXPECT_THAT(text, HasSubstr("<marker time=\"-250\""));
    EXPECT_THAT(text, HasSubstr("<db_ref id=\"2\" type=\"fixed\" path=\"" + chipDatabasePath() +
                                "\">\n      <top_modules>\n        <top_module name=\"bench\"/>\n"
                                "        <top_module name=\"chip\"/>\n"));
    EXPECT_THAT(text, HasSubstr("<wvobject fp_name=\"/chip/a\" type=\"logic\" db_ref_id=\"2\">"));
    EXPECT_THAT(text,
                HasSubstr("<wvobject type=\"divider\" fp_name=\"first line&#10;second&#9;line\">"));
    EXPECT_THAT(text, HasSubstr("<WVObjectSize size=\"8\"/>"));
    // The unchanged array is saved without its elements, the changed one with all.
    EXPECT_THAT(text, Not(HasSubstr("/top/count8[")));
    EXPECT_THAT(text, HasSubstr("fp_name=\"/top/mem[0]\""));
    EXPECT_THAT(text, HasSubstr("fp_name=\"/top/mem[3]\""));
}

// Texts that an XML document cannot hold are saved as U+FFFD rather than
// making a file that no longer reads back.
TEST_F(RoundTrip, UnwritableCharactersStillGiveAReadableFile) {
    Model& model = newModel();
    model.getDbRefList().getAutoDbRef();
    struct Case {
        std::string name;
        std::string saved;
    };
    const Case kCases[] = {
        {"bell\x07", "bell\xEF\xBF\xBD"},
        {"latin1 \xE9t\xE9", "latin1 \xEF\xBF\xBDt\xEF\xBF\xBD"},
        {"cut \xE2\x9C", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"surrogate \xED\xA0\x80!", "surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD!"},
        {"overlong \xC0\xAF", "overlong \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"fine \xE2\x9C\x93\r", "fine \xE2\x9C\x93\r"},
    };
    for (const Case& c : kCases)
        model.addWVObject(special(model, "divider", c.name), nullptr, 0);
    written(model, "unwritable.wcfg");

    Model& second = newModel();
    OskReporter reporter;
    ASSERT_TRUE(second.read(scratch("unwritable.wcfg"), reporter, false))
        << reporter.getErrorText().str();
    ASSERT_EQ(second.getConfiguration()->getSize(), 6);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(second.getConfiguration()->getAt(i)->getName().str(), kCases[i].saved);
    }
}

}  // namespace
