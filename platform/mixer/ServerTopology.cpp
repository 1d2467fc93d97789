/*
 * Turns a snapshot of the server's sinks and sources into mixer lines, controls and a table that
 * leads from each control id to the device behind it. BuildServerTopology first flattens the
 * capture sources into inputs, each with a kind from ClassifyInput, then has AssignLineIds number
 * the keys of all lines in one call, and only then fills the two destinations. Nothing is kept
 * between calls, so the same snapshot gives the same ids.
 */
#include "platform/mixer/ServerTopology.h"

#include <pulse/def.h>

#include <algorithm>
#include <cctype>
#include <set>

#include "core/TextCase.h"

namespace {

// A kind fills the low four bits of a control id, so it must stay below 16 and differ from the
// other kinds on its line; a larger one would run into the hash bits.
constexpr unsigned kVolumeKind = 1;
constexpr unsigned kPeakKind = 2;
constexpr unsigned kSelectorKind = 3;

// Input keys start with "in:", so no source name can produce one of these three.
const std::string kSpeakersKey = "@speakers";
const std::string kRecordingKey = "@recording";
const std::string kWaveKey = "@wave";

// The top byte is folded into the lower 24 bits: 0xAB123456 becomes 0x123456 ^ 0xAB = 0x1234FD.
// The audio source command stores a line id in the profile, so a change to this hash would leave
// stored choices matching no line.
DWORD Hash24(const std::string& text)
{
    std::uint32_t hash = 2166136261u;  // FNV-1a
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 16777619u;
    }
    return (hash >> 24) ^ (hash & 0x00FFFFFFu);
}

// True when a word of `text` starts with `prefix` ("Line In", "line-in",
// "Mic1" - but not "Online" or "Dynamic").
bool HasWordStarting(const std::string& text, const std::string& prefix)
{
    // Only the text is lowered; the prefix must already be in lower case.
    const std::string lower = LowerCase(text);
    // A hit inside a word moves the search on by one character: in "online line" the hit at 2
    // follows an "n" and is passed over, the one at 7 follows a space and counts. Digits and
    // punctuation also end a word.
    for (std::size_t at = lower.find(prefix); at != std::string::npos; at = lower.find(prefix, at + 1))
        if (at == 0 || !std::isalpha(static_cast<unsigned char>(lower[at - 1]))) return true;
    return false;
}

// 0 means that the type tells nothing and the caller should try the next clue; no source component
// type has that value.
DWORD KindFromPortType(int type)
{
    switch (type) {
    case PA_DEVICE_PORT_TYPE_MIC:
    case PA_DEVICE_PORT_TYPE_HEADSET:
    case PA_DEVICE_PORT_TYPE_HANDSET:
    case PA_DEVICE_PORT_TYPE_HANDSFREE:
        return MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE;
    case PA_DEVICE_PORT_TYPE_LINE:
        return MIXERLINE_COMPONENTTYPE_SRC_LINE;
    case PA_DEVICE_PORT_TYPE_AUX:
        return MIXERLINE_COMPONENTTYPE_SRC_AUXILIARY;
    case PA_DEVICE_PORT_TYPE_SPDIF:
    case PA_DEVICE_PORT_TYPE_HDMI:
        return MIXERLINE_COMPONENTTYPE_SRC_DIGITAL;
    case PA_DEVICE_PORT_TYPE_PHONE:
        return MIXERLINE_COMPONENTTYPE_SRC_TELEPHONE;
    default:
        return 0;
    }
}

// The first match wins, so the order decides texts with several words: "Digital Microphone" is a
// microphone, because "mic" is tested before "digital".
DWORD KindFromText(const std::string& text)
{
    if (HasWordStarting(text, "mic")) return MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE;
    if (HasWordStarting(text, "line")) return MIXERLINE_COMPONENTTYPE_SRC_LINE;
    if (HasWordStarting(text, "iec958") || HasWordStarting(text, "spdif") || HasWordStarting(text, "s/pdif") ||
        HasWordStarting(text, "hdmi") || HasWordStarting(text, "digital"))
        return MIXERLINE_COMPONENTTYPE_SRC_DIGITAL;
    if (HasWordStarting(text, "aux")) return MIXERLINE_COMPONENTTYPE_SRC_AUXILIARY;
    return 0;
}

// Compares the whole string and its case, unlike KindFromText.
DWORD KindFromFormFactor(const std::string& formFactor)
{
    static const std::set<std::string> microphones = {"microphone", "webcam", "headset", "handset", "hands-free"};
    return microphones.count(formFactor) ? MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE : 0;
}

// The line break keeps source and port apart: source "a" with port "b" gives "in:a\nb", source
// "ab" gives "in:ab". Built from names and not from positions, the key survives a change in the
// server's order.
std::string SourceKey(const InputItem& item)
{
    return "in:" + item.source + (item.port.empty() ? "" : "\n" + item.port);
}

MixerControlDesc VolumeControl(DWORD id, const std::string& lineShortName, const std::string& lineName)
{
    MixerControlDesc control;
    control.id = id;
    control.type = MIXERCONTROL_CONTROLTYPE_VOLUME;
    control.shortName = lineShortName;
    control.name = lineName + " Volume";
    control.minimum = 0;
    control.maximum = 65535;
    control.steps = 65535;
    return control;
}

// Peaks are signed samples, but the bounds are stored as DWORD: -32768 is kept as 0xFFFF8000 and
// gets its sign back when read as LONG.
MixerControlDesc PeakControl(DWORD id, const std::string& lineName)
{
    MixerControlDesc control;
    control.id = id;
    control.type = MIXERCONTROL_CONTROLTYPE_PEAKMETER;
    control.shortName = "Peak";
    control.name = lineName + " Peak Meter";
    control.minimum = static_cast<DWORD>(LONG{-32768});
    control.maximum = 32767;
    control.steps = 65535;
    return control;
}

}  // namespace

// Goes from the most specific clue to the vaguest and stops at the first that answers. The port
// comes before the source so that two ports of one card can differ: a port of unknown type named
// "analog-input-linein" is a line input whatever its source is called.
DWORD ClassifyInput(const ServerSource& source, const ServerPort* port)
{
    if (port) {
        if (DWORD kind = KindFromPortType(port->type)) return kind;
        if (DWORD kind = KindFromText(port->name)) return kind;
        if (DWORD kind = KindFromText(port->description)) return kind;
    }
    if (DWORD kind = KindFromFormFactor(source.formFactor)) return kind;
    if (DWORD kind = KindFromText(source.description)) return kind;
    if (DWORD kind = KindFromText(source.name)) return kind;
    if (source.deviceClass == "modem") return MIXERLINE_COMPONENTTYPE_SRC_TELEPHONE;
    // An input the server tells nothing about: an analog input of some kind.
    return MIXERLINE_COMPONENTTYPE_SRC_ANALOG;
}

std::map<std::string, LineIds> AssignLineIds(std::vector<std::string> keys)
{
    // Duplicates must go before numbering: a repeated key would find its own hash taken and be
    // moved to a salted one.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    std::map<std::string, LineIds> ids;
    std::set<DWORD> taken;
    for (const auto& key : keys) {
        DWORD hash = Hash24(key);
        // The key that sorts first keeps its plain hash; a later one that collides tries "key#1",
        // "key#2" and so on until a hash is free.
        for (int salt = 1; taken.count(hash); ++salt) hash = Hash24(key + "#" + std::to_string(salt));
        taken.insert(hash);
        ids[key] = LineIds{0x20000000u | hash};
    }
    return ids;
}

ServerTopology BuildServerTopology(const ServerSnapshot& snapshot)
{
    ServerTopology result;

    struct Input {
        InputItem item;
        DWORD kind;
        std::string shortName, name;
        unsigned channels;
    };
    // Line ids stay 0 here, since they can't be given before the keys of all inputs are known.
    std::vector<Input> inputs;
    for (const auto& source : snapshot.sources) {
        if (source.isMonitor) continue;
        const std::string& sourceName = source.description.empty() ? source.name : source.description;
        if (source.ports.size() > 1) {
            for (const auto& port : source.ports) {
                const std::string& portName = port.description.empty() ? port.name : port.description;
                inputs.push_back({{0, source.name, port.name}, ClassifyInput(source, &port), portName,
                                  portName + " (" + sourceName + ")", source.channels});
            }
        } else {
            // A single port still helps to classify the input, but its name is left out of the
            // item and so out of the key.
            const ServerPort* port = source.ports.empty() ? nullptr : &source.ports.front();
            inputs.push_back({{0, source.name, ""}, ClassifyInput(source, port), sourceName, sourceName,
                              source.channels});
        }
    }

    std::vector<std::string> keys = {kSpeakersKey, kRecordingKey, kWaveKey};
    for (const auto& input : inputs) keys.push_back(SourceKey(input.item));
    const auto ids = AssignLineIds(keys);

    auto& mixer = result.mixer;
    mixer.productName = snapshot.serverName.empty() ? "Sound server" : snapshot.serverName;

    MixerDestinationDesc speakers;
    speakers.line.lineId = ids.at(kSpeakersKey).line;
    speakers.line.componentType = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
    speakers.line.shortName = speakers.line.name = "Speakers";
    speakers.line.targetType = MIXERLINE_TARGETTYPE_WAVEOUT;
    // Stays null when the default sink isn't in the list; Speakers then has two channels and no
    // Wave line.
    const ServerSink* output = nullptr;
    for (const auto& sink : snapshot.sinks)
        if (sink.name == snapshot.defaultSink) output = &sink;
    speakers.line.channels = output ? output->channels : 2;
    const LineIds wave = ids.at(kWaveKey);
    // Set even without an output, in which case the id has no entry in targets.
    result.outputVolumeId = wave.Control(kVolumeKind);
    if (output) {
        MixerLineDesc line;
        line.lineId = wave.line;
        line.componentType = MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT;
        line.channels = output->channels;
        line.shortName = line.name = "Wave";
        line.targetType = MIXERLINE_TARGETTYPE_WAVEOUT;
        line.controls.push_back(VolumeControl(wave.Control(kVolumeKind), line.shortName, line.name));
        line.controls.push_back(PeakControl(wave.Control(kPeakKind), line.name));
        // The ids come from the fixed wave key and not from the sink, so with the same inputs a
        // new default output changes only the device named here.
        result.targets[wave.Control(kVolumeKind)] = {ControlRole::OutputVolume, output->name};
        result.targets[wave.Control(kPeakKind)] = {ControlRole::OutputPeak, output->monitorSource};
        speakers.sources.push_back(std::move(line));
    }

    MixerDestinationDesc recording;
    const LineIds recordingIds = ids.at(kRecordingKey);
    recording.line.lineId = recordingIds.line;
    recording.line.componentType = MIXERLINE_COMPONENTTYPE_DST_WAVEIN;
    recording.line.shortName = recording.line.name = "Recording";
    recording.line.targetType = MIXERLINE_TARGETTYPE_WAVEIN;
    MixerControlDesc selector;
    selector.id = result.selectorId = recordingIds.Control(kSelectorKind);
    selector.type = MIXERCONTROL_CONTROLTYPE_MUX;
    // Uniform means one value for all channels, multiple means one value for each item, here 0 or
    // 1.
    selector.flags = MIXERCONTROL_CONTROLF_UNIFORM | MIXERCONTROL_CONTROLF_MULTIPLE;
    selector.shortName = "Input";
    selector.name = "Recording Input";
    selector.minimum = 0;
    selector.maximum = 1;
    result.targets[selector.id] = {ControlRole::InputSelector, ""};
    // Each pass adds one entry to the selector's items, the recording lines and result.inputs, so
    // one index means the same input in all three.
    for (auto& input : inputs) {
        const LineIds lineIds = ids.at(SourceKey(input.item));
        input.item.lineId = lineIds.line;
        MixerLineDesc line;
        line.lineId = lineIds.line;
        line.componentType = input.kind;
        line.channels = input.channels;
        line.shortName = input.shortName;
        line.name = input.name;
        line.controls.push_back(VolumeControl(lineIds.Control(kVolumeKind), line.shortName, line.name));
        line.controls.push_back(PeakControl(lineIds.Control(kPeakKind), line.name));
        // Ports of one source share its device, so their volume controls act on the same source
        // volume.
        result.targets[lineIds.Control(kVolumeKind)] = {ControlRole::InputVolume, input.item.source};
        result.targets[lineIds.Control(kPeakKind)] = {ControlRole::InputPeak, input.item.source};
        selector.items.push_back({line.lineId, line.componentType, line.name});
        recording.sources.push_back(std::move(line));
        result.inputs.push_back(input.item);
    }
    // Moved only now that the loop has filled its items.
    recording.line.controls.push_back(std::move(selector));
    recording.line.channels = 1;

    // The order must match kSpeakersDestination (0) and kRecordingDestination (1).
    mixer.destinations.push_back(std::move(speakers));
    mixer.destinations.push_back(std::move(recording));
    return result;
}
