// How the sound server's devices become mixer lines, without a server.
#include "platform/mixer/ServerTopology.h"

#include <pulse/def.h>

#include <gtest/gtest.h>

#include <set>

namespace {

// Builds server snapshots in memory and checks the mixer lines, controls and ids derived from
// them. Source and Server make the input, and BuildServerTopology turns it into three linked
// parts: the mixer descriptions, the inputs that tie a line id to a source and port, and the
// targets that tie a control id to a device. The tests follow those ids from one part to the next.
// Classification and id assignment are also called directly, with inputs that a normal snapshot
// would not bring together.
ServerSource Source(std::string name, std::string description, std::string formFactor = "",
                    std::vector<ServerPort> ports = {})
{
    ServerSource source;
    source.name = std::move(name);
    source.description = std::move(description);
    source.formFactor = std::move(formFactor);
    source.ports = std::move(ports);
    source.channels = 2;
    return source;
}

// Covers the kinds of source that are treated differently: a monitor, two sources without ports
// and one with two ports. They should give 0 + 2 + 2 = 4 inputs.
ServerSnapshot Server()
{
    ServerSnapshot snapshot;
    snapshot.serverName = "test server";
    snapshot.defaultSink = "out";
    snapshot.defaultSource = "mic";
    snapshot.sinks = {{"out", "Speakers", "out.monitor", 2}};
    ServerSource monitor = Source("out.monitor", "Monitor of Speakers");
    monitor.isMonitor = true;
    snapshot.sources = {monitor, Source("mic", "Microphone", "microphone"), Source("line", "Line In"),
                        Source("card", "Built-in Audio", "internal",
                               {{"analog-input-mic", "Microphone", PA_DEVICE_PORT_TYPE_MIC},
                                {"analog-input-linein", "Line In", PA_DEVICE_PORT_TYPE_LINE}})};
    return snapshot;
}

// Returns a reference into the topology, so the caller must keep that in a named variable. A
// missing destination makes at() throw.
const MixerDestinationDesc& Recording(const ServerTopology& topology)
{
    return topology.mixer.destinations.at(kRecordingDestination);
}

TEST(ServerTopology, ClassifiesInputsByPortThenDevice)
{
    struct Case {
        const char* description;
        const char* formFactor;
        // -1 stands for no port at all and is passed on as a null pointer. The unknown type is 0
        // and still counts as a port, which is why the test below is >= 0.
        int portType;
        const char* portName;
        DWORD expected;
    };
    // A known port type decides even when the port's name says nothing, as with "analog-input".
    // With an unknown type the name decides, as in "analog-input-linein". "Online" contains
    // "line", yet must not make a line input.
    const Case cases[] = {
        {"Microphone", "microphone", -1, "", MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE},
        {"Line In", "", -1, "", MIXERLINE_COMPONENTTYPE_SRC_LINE},
        {"USB Camera", "webcam", -1, "", MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE},
        {"Headset", "headset", -1, "", MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE},
        {"Built-in Audio", "internal", PA_DEVICE_PORT_TYPE_MIC, "analog-input", MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE},
        {"Built-in Audio", "internal", PA_DEVICE_PORT_TYPE_LINE, "analog-input", MIXERLINE_COMPONENTTYPE_SRC_LINE},
        {"Built-in Audio", "", PA_DEVICE_PORT_TYPE_UNKNOWN, "analog-input-linein", MIXERLINE_COMPONENTTYPE_SRC_LINE},
        {"Built-in Audio", "", PA_DEVICE_PORT_TYPE_SPDIF, "iec958-stereo-input", MIXERLINE_COMPONENTTYPE_SRC_DIGITAL},
        {"Dynamic Range Input", "", -1, "", MIXERLINE_COMPONENTTYPE_SRC_ANALOG},  // "mic" inside a word
        {"Online Radio", "", -1, "", MIXERLINE_COMPONENTTYPE_SRC_ANALOG},
        {"Null Input", "", -1, "", MIXERLINE_COMPONENTTYPE_SRC_ANALOG},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        const ServerSource source = Source("device", c.description, c.formFactor);
        const ServerPort port{c.portName, "", c.portType};
        EXPECT_EQ(ClassifyInput(source, c.portType >= 0 ? &port : nullptr), c.expected);
    }
}

TEST(ServerTopology, ListsEveryInputButMonitorsAndEveryPortOfAMultiPortSource)
{
    const ServerTopology topology = BuildServerTopology(Server());
    const auto& recording = Recording(topology);
    EXPECT_EQ(recording.line.componentType, MIXERLINE_COMPONENTTYPE_DST_WAVEIN);
    ASSERT_EQ(recording.line.controls.size(), 1u);
    const MixerControlDesc& selector = recording.line.controls[0];
    EXPECT_EQ(selector.type, MIXERCONTROL_CONTROLTYPE_MUX);

    struct Expected {
        const char* name;
        DWORD type;
        const char* source;
        const char* port;
    };
    // In snapshot order, without the monitor. Inputs from the source with two ports are named
    // after the port with the device in parentheses, which keeps its "Microphone" apart from the
    // separate one.
    const Expected expected[] = {
        {"Microphone", MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, "mic", ""},
        {"Line In", MIXERLINE_COMPONENTTYPE_SRC_LINE, "line", ""},
        {"Microphone (Built-in Audio)", MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, "card", "analog-input-mic"},
        {"Line In (Built-in Audio)", MIXERLINE_COMPONENTTYPE_SRC_LINE, "card", "analog-input-linein"},
    };
    ASSERT_EQ(selector.items.size(), std::size(expected));
    ASSERT_EQ(recording.sources.size(), std::size(expected));
    // The same index has to mean the same input in the selector's items, the destination's sources
    // and the topology's inputs.
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].name);
        const MixerLineDesc& line = recording.sources[i];
        EXPECT_EQ(line.name, expected[i].name);
        EXPECT_EQ(line.componentType, expected[i].type);
        // The item carries the line id, and this is how a caller gets from a selected item to its
        // line.
        EXPECT_EQ(selector.items[i].param1, line.lineId);
        EXPECT_EQ(selector.items[i].name, line.name);
        EXPECT_EQ(topology.inputs[i].source, expected[i].source);
        EXPECT_EQ(topology.inputs[i].port, expected[i].port);
        ASSERT_EQ(line.controls.size(), 2u);
        EXPECT_EQ(line.controls[0].type, MIXERCONTROL_CONTROLTYPE_VOLUME);
        EXPECT_EQ(line.controls[1].type, MIXERCONTROL_CONTROLTYPE_PEAKMETER);
        EXPECT_EQ(topology.targets.at(line.controls[1].id).device, expected[i].source);
    }

    const auto& speakers = topology.mixer.destinations.at(kSpeakersDestination);
    ASSERT_EQ(speakers.sources.size(), 1u);
    EXPECT_EQ(speakers.sources[0].componentType, MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT);
    // The output's level is read from the sink's monitor source, so the meter targets
    // "out.monitor" and not "out".
    EXPECT_EQ(topology.targets.at(speakers.sources[0].controls[1].id).device, "out.monitor");
}

TEST(ServerTopology, IdsDependOnNamesOnly)
{
    const ServerTopology first = BuildServerTopology(Server());

    // Another start of the server: other order, another device added.
    ServerSnapshot later = Server();
    // Swaps "mic" with "card", so the inputs also come out in another order; ids derived from
    // positions would change here.
    std::swap(later.sources[1], later.sources[3]);
    later.sources.push_back(Source("usb", "USB Microphone", "microphone"));
    const ServerTopology second = BuildServerTopology(later);

    auto idOf = [](const ServerTopology& topology, const std::string& source, const std::string& port) {
        for (const auto& input : topology.inputs)
            if (input.source == source && input.port == port) return input.lineId;
        // Reached when the input is missing from the topology; the comparison below then fails
        // against a nonzero id.
        return DWORD{0};
    };
    std::set<DWORD> ids;
    for (const auto& input : first.inputs) {
        EXPECT_EQ(input.lineId, idOf(second, input.source, input.port)) << input.source << " " << input.port;
        EXPECT_LT(input.lineId, 0x80000000u);  // stored as a non-negative int
        ids.insert(input.lineId);
    }
    // The set drops duplicates, so equal sizes mean that no two inputs share an id.
    EXPECT_EQ(ids.size(), first.inputs.size());
    EXPECT_EQ(first.selectorId, second.selectorId);
    EXPECT_EQ(first.outputVolumeId, second.outputVolumeId);
}

TEST(ServerTopology, CollidingKeysGetDistinctIdsInAFixedWay)
{
    std::vector<std::string> keys;
    // 20000 keys form about 200 million pairs; spread evenly over 16.8 million values, some 12
    // pairs would collide, so the handling of collisions is really exercised.
    for (int i = 0; i < 20000; ++i) keys.push_back("in:source" + std::to_string(i));
    const auto ids = AssignLineIds(keys);
    std::set<DWORD> lines;
    for (const auto& [key, id] : ids) lines.insert(id.line);
    EXPECT_EQ(lines.size(), keys.size());  // 20000 keys in 24 bits collide somewhere
    // The same keys in reverse order must lead to the same id, so a collision may not be settled
    // by which key comes first in the list.
    std::reverse(keys.begin(), keys.end());
    EXPECT_EQ(AssignLineIds(keys).at("in:source123").line, ids.at("in:source123").line);
}

}  // namespace
