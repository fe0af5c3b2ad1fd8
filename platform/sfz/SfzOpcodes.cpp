// The opcode table: how each opcode's text becomes a field of a region record.

#include "platform/sfz/SfzParser.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

namespace Quorvel::sfz {

namespace {

double ParseNumber(const std::string& text)
{
    std::string_view view(text);
    if (!view.empty() && view.front() == '+')
        view.remove_prefix(1);
    double value = 0.0;
    auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
    if (error != std::errc() || view.empty() || end != view.data() + view.size() || !std::isfinite(value))
        throw std::invalid_argument("expected a number, got '" + text + "'");
    return value;
}

float Float(const std::string& text, double lo, double hi)
{
    return static_cast<float>(std::clamp(ParseNumber(text), lo, hi));
}

int Int(const std::string& text, int lo, int hi)
{
    return static_cast<int>(std::lround(std::clamp(ParseNumber(text), double(lo), double(hi))));
}

std::int64_t Frames(const std::string& text)
{
    return static_cast<std::int64_t>(std::llround(std::clamp(ParseNumber(text), -1.0, 4.0e12)));
}

int Key(const std::string& text)
{
    return std::clamp(ParseNoteValue(text), -1, 127);
}

using Handler = std::function<void(RegionDescription&, const std::string&)>;

struct ModName
{
    const char* name;
    ModTarget target;
};

// Bases that accept a `_onccN` (or `_ccN`, or v1 `ccN`) suffix.
constexpr ModName kModNames[] = {
    {"volume", ModTarget::Volume},
    {"gain", ModTarget::Volume},
    {"amplitude", ModTarget::Amplitude},
    {"pan", ModTarget::Pan},
    {"width", ModTarget::Width},
    {"pitch", ModTarget::Pitch},
    {"tune", ModTarget::Pitch},
    {"pitch_random", ModTarget::PitchRandom},
    {"cutoff", ModTarget::Cutoff},
    {"resonance", ModTarget::Resonance},
    {"cutoff2", ModTarget::Cutoff2},
    {"resonance2", ModTarget::Resonance2},
    {"fil_veltrack", ModTarget::FilVeltrack},
    {"fil2_veltrack", ModTarget::Fil2Veltrack},
    {"amp_veltrack", ModTarget::AmpVeltrack},
    {"eq1_gain", ModTarget::Eq1Gain},
    {"eq2_gain", ModTarget::Eq2Gain},
    {"eq3_gain", ModTarget::Eq3Gain},
    {"eq1_freq", ModTarget::Eq1Freq},
    {"eq2_freq", ModTarget::Eq2Freq},
    {"eq3_freq", ModTarget::Eq3Freq},
    {"eq1_bw", ModTarget::Eq1Bw},
    {"eq2_bw", ModTarget::Eq2Bw},
    {"eq3_bw", ModTarget::Eq3Bw},
    {"ampeg_delay", ModTarget::AmpegDelay},
    {"ampeg_attack", ModTarget::AmpegAttack},
    {"ampeg_hold", ModTarget::AmpegHold},
    {"ampeg_decay", ModTarget::AmpegDecay},
    {"ampeg_sustain", ModTarget::AmpegSustain},
    {"ampeg_release", ModTarget::AmpegRelease},
    {"fileg_delay", ModTarget::FilegDelay},
    {"fileg_attack", ModTarget::FilegAttack},
    {"fileg_hold", ModTarget::FilegHold},
    {"fileg_decay", ModTarget::FilegDecay},
    {"fileg_sustain", ModTarget::FilegSustain},
    {"fileg_release", ModTarget::FilegRelease},
    {"fileg_depth", ModTarget::FilegDepth},
    {"amplfo_depth", ModTarget::AmplfoDepth},
    {"amplfo_freq", ModTarget::AmplfoFreq},
    {"pitchlfo_depth", ModTarget::PitchlfoDepth},
    {"pitchlfo_freq", ModTarget::PitchlfoFreq},
    {"fillfo_depth", ModTarget::FillfoDepth},
    {"fillfo_freq", ModTarget::FillfoFreq},
};

// Splits "base<sep>N" into base and N for the separators "_oncc", "_cc" and "cc".
bool SplitControllerSuffix(const std::string& name, std::string& base, int& controller)
{
    std::size_t digits = name.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1])))
        --digits;
    if (digits == name.size() || name.size() - digits > 3)
        return false;
    std::string_view head(name.data(), digits);
    for (std::string_view separator : {std::string_view("_oncc"), std::string_view("_cc"), std::string_view("cc")})
    {
        if (head.size() > separator.size() && head.substr(head.size() - separator.size()) == separator)
        {
            base.assign(head.substr(0, head.size() - separator.size()));
            controller = std::stoi(name.substr(digits));
            return true;
        }
    }
    return false;
}

TriggerMode ParseTrigger(const std::string& value)
{
    if (value == "attack")
        return TriggerMode::Attack;
    if (value == "release")
        return TriggerMode::Release;
    if (value == "release_key")
        return TriggerMode::ReleaseKey;
    if (value == "first")
        return TriggerMode::First;
    if (value == "legato")
        return TriggerMode::Legato;
    throw std::invalid_argument("unknown trigger '" + value + "'");
}

LoopMode ParseLoopMode(const std::string& value)
{
    if (value == "no_loop")
        return LoopMode::NoLoop;
    if (value == "one_shot")
        return LoopMode::OneShot;
    if (value == "loop_continuous")
        return LoopMode::Continuous;
    if (value == "loop_sustain")
        return LoopMode::Sustain;
    throw std::invalid_argument("unknown loop mode '" + value + "'");
}

FilterType ParseFilterType(const std::string& value)
{
    if (value == "lpf_1p")
        return FilterType::Lowpass1;
    if (value == "hpf_1p")
        return FilterType::Highpass1;
    if (value == "lpf_2p")
        return FilterType::Lowpass2;
    if (value == "hpf_2p")
        return FilterType::Highpass2;
    if (value == "bpf_2p")
        return FilterType::Bandpass2;
    if (value == "brf_2p")
        return FilterType::Bandreject2;
    throw std::invalid_argument("unknown filter type '" + value + "'");
}

CrossfadeCurve ParseCurve(const std::string& value)
{
    if (value == "power")
        return CrossfadeCurve::Power;
    if (value == "gain")
        return CrossfadeCurve::Gain;
    throw std::invalid_argument("unknown crossfade curve '" + value + "'");
}

void AddEnvelopeOpcodes(std::unordered_map<std::string, Handler>& table, const std::string& prefix,
                        EGDescription RegionDescription::*eg)
{
    auto time = [](float EGDescription::*field) {
        return [field](EGDescription& e, const std::string& v) { e.*field = Float(v, 0.0, 100.0); };
    };
    auto percent = [](float EGDescription::*field) {
        return [field](EGDescription& e, const std::string& v) { e.*field = Float(v, 0.0, 100.0); };
    };
    auto modulation = [](float EGDescription::*field) {
        return [field](EGDescription& e, const std::string& v) { e.*field = Float(v, -100.0, 100.0); };
    };
    const std::pair<const char*, std::function<void(EGDescription&, const std::string&)>> fields[] = {
        {"delay", time(&EGDescription::delay)},
        {"start", percent(&EGDescription::start)},
        {"attack", time(&EGDescription::attack)},
        {"hold", time(&EGDescription::hold)},
        {"decay", time(&EGDescription::decay)},
        {"sustain", percent(&EGDescription::sustain)},
        {"release", time(&EGDescription::release)},
        {"vel2delay", modulation(&EGDescription::vel2delay)},
        {"vel2attack", modulation(&EGDescription::vel2attack)},
        {"vel2hold", modulation(&EGDescription::vel2hold)},
        {"vel2decay", modulation(&EGDescription::vel2decay)},
        {"vel2sustain", modulation(&EGDescription::vel2sustain)},
        {"vel2release", modulation(&EGDescription::vel2release)},
        {"depth", [](EGDescription& e, const std::string& v) { e.depth = Float(v, -12000.0, 12000.0); }},
    };
    for (const auto& [name, apply] : fields)
        table[prefix + name] = [eg, apply](RegionDescription& r, const std::string& v) { apply(r.*eg, v); };
}

const std::unordered_map<std::string, Handler>& OpcodeTable()
{
    static const std::unordered_map<std::string, Handler> table = [] {
        std::unordered_map<std::string, Handler> t;
        using R = RegionDescription;
        t["sample"] = [](R& r, const std::string& v) {
            if (v.empty())
                throw std::invalid_argument("empty sample name");
            r.sample = v;
        };
        t["lokey"] = [](R& r, const std::string& v) { r.lokey = Key(v); };
        t["hikey"] = [](R& r, const std::string& v) { r.hikey = Key(v); };
        t["key"] = [](R& r, const std::string& v) { r.lokey = r.hikey = r.pitchKeycenter = Key(v); };
        t["lovel"] = [](R& r, const std::string& v) { r.lovel = Int(v, 0, 127); };
        t["hivel"] = [](R& r, const std::string& v) { r.hivel = Int(v, 0, 127); };
        t["lochan"] = [](R& r, const std::string& v) { r.lochan = Int(v, 1, 16); };
        t["hichan"] = [](R& r, const std::string& v) { r.hichan = Int(v, 1, 16); };
        t["lorand"] = [](R& r, const std::string& v) { r.lorand = Float(v, 0.0, 1.0); };
        t["hirand"] = [](R& r, const std::string& v) { r.hirand = Float(v, 0.0, 1.0); };
        t["seq_length"] = [](R& r, const std::string& v) { r.seqLength = Int(v, 1, 100); };
        t["seq_position"] = [](R& r, const std::string& v) { r.seqPosition = Int(v, 1, 100); };
        t["trigger"] = [](R& r, const std::string& v) { r.trigger = ParseTrigger(v); };

        t["pitch_keycenter"] = [](R& r, const std::string& v) {
            r.pitchKeycenter = v == "sample" ? R::kKeycenterFromSample : std::clamp(ParseNoteValue(v), 0, 127);
        };
        t["pitch_keytrack"] = [](R& r, const std::string& v) { r.pitchKeytrack = Float(v, -1200.0, 1200.0); };
        t["tune"] = [](R& r, const std::string& v) { r.tune = Float(v, -9600.0, 9600.0); };
        t["pitch"] = t["tune"];
        t["transpose"] = [](R& r, const std::string& v) { r.transpose = Int(v, -127, 127); };
        t["pitch_veltrack"] = [](R& r, const std::string& v) { r.pitchVeltrack = Float(v, -9600.0, 9600.0); };
        t["pitch_random"] = [](R& r, const std::string& v) { r.pitchRandom = Float(v, 0.0, 9600.0); };
        t["bend_up"] = [](R& r, const std::string& v) { r.bendUp = Float(v, -9600.0, 9600.0); };
        t["bend_down"] = [](R& r, const std::string& v) { r.bendDown = Float(v, -9600.0, 9600.0); };

        t["volume"] = [](R& r, const std::string& v) { r.volume = Float(v, -144.0, 48.0); };
        t["gain"] = t["volume"];
        t["amplitude"] = [](R& r, const std::string& v) { r.amplitude = Float(v, 0.0, 100.0); };
        t["pan"] = [](R& r, const std::string& v) { r.pan = Float(v, -100.0, 100.0); };
        t["width"] = [](R& r, const std::string& v) { r.width = Float(v, -100.0, 100.0); };
        t["amp_veltrack"] = [](R& r, const std::string& v) { r.ampVeltrack = Float(v, -100.0, 100.0); };
        t["amp_random"] = [](R& r, const std::string& v) { r.ampRandom = Float(v, 0.0, 24.0); };
        t["rt_decay"] = [](R& r, const std::string& v) { r.rtDecay = Float(v, 0.0, 200.0); };

        t["xfin_lovel"] = [](R& r, const std::string& v) { r.xfinLovel = Int(v, 0, 127); };
        t["xfin_hivel"] = [](R& r, const std::string& v) { r.xfinHivel = Int(v, 0, 127); };
        t["xfout_lovel"] = [](R& r, const std::string& v) { r.xfoutLovel = Int(v, 0, 127); };
        t["xfout_hivel"] = [](R& r, const std::string& v) { r.xfoutHivel = Int(v, 0, 127); };
        t["xfin_lokey"] = [](R& r, const std::string& v) { r.xfinLokey = std::clamp(ParseNoteValue(v), 0, 127); };
        t["xfin_hikey"] = [](R& r, const std::string& v) { r.xfinHikey = std::clamp(ParseNoteValue(v), 0, 127); };
        t["xfout_lokey"] = [](R& r, const std::string& v) { r.xfoutLokey = std::clamp(ParseNoteValue(v), 0, 127); };
        t["xfout_hikey"] = [](R& r, const std::string& v) { r.xfoutHikey = std::clamp(ParseNoteValue(v), 0, 127); };
        t["xf_velcurve"] = [](R& r, const std::string& v) { r.xfVelcurve = ParseCurve(v); };
        t["xf_keycurve"] = [](R& r, const std::string& v) { r.xfKeycurve = ParseCurve(v); };

        t["loop_mode"] = [](R& r, const std::string& v) { r.loopMode = ParseLoopMode(v); };
        t["loopmode"] = t["loop_mode"];
        t["loop_start"] = [](R& r, const std::string& v) { r.loopStart = Frames(v); };
        t["loopstart"] = t["loop_start"];
        t["loop_end"] = [](R& r, const std::string& v) { r.loopEnd = Frames(v); };
        t["loopend"] = t["loop_end"];
        t["offset"] = [](R& r, const std::string& v) { r.offset = std::max<std::int64_t>(0, Frames(v)); };
        t["end"] = [](R& r, const std::string& v) { r.end = Frames(v); };
        t["delay"] = [](R& r, const std::string& v) { r.delay = Float(v, 0.0, 100.0); };

        t["group"] = [](R& r, const std::string& v) { r.group = static_cast<std::int64_t>(ParseNumber(v)); };
        t["off_by"] = [](R& r, const std::string& v) { r.offBy = static_cast<std::int64_t>(ParseNumber(v)); };
        t["off_mode"] = [](R& r, const std::string& v) {
            if (v == "fast")
                r.offMode = OffMode::Fast;
            else if (v == "normal")
                r.offMode = OffMode::Normal;
            else
                throw std::invalid_argument("unknown off mode '" + v + "'");
        };

        AddEnvelopeOpcodes(t, "ampeg_", &R::ampeg);
        AddEnvelopeOpcodes(t, "fileg_", &R::fileg);
        t.erase("ampeg_depth");

        for (int i = 0; i < 2; ++i)
        {
            const std::string suffix = i == 0 ? "" : "2";
            const std::string filPrefix = i == 0 ? "fil_" : "fil2_";
            t[filPrefix + "type"] = [i](R& r, const std::string& v) { r.filters[i].type = ParseFilterType(v); };
            t["cutoff" + suffix] = [i](R& r, const std::string& v) { r.filters[i].cutoff = Float(v, 0.0, 100000.0); };
            t["resonance" + suffix] = [i](R& r, const std::string& v) { r.filters[i].resonance = Float(v, 0.0, 40.0); };
            t[filPrefix + "keytrack"] = [i](R& r, const std::string& v) { r.filters[i].keytrack = Float(v, -1200.0, 1200.0); };
            t[filPrefix + "keycenter"] = [i](R& r, const std::string& v) { r.filters[i].keycenter = std::clamp(ParseNoteValue(v), 0, 127); };
            t[filPrefix + "veltrack"] = [i](R& r, const std::string& v) { r.filters[i].veltrack = Float(v, -9600.0, 9600.0); };
            t[filPrefix + "random"] = [i](R& r, const std::string& v) { r.filters[i].random = Float(v, 0.0, 9600.0); };
        }
        for (int i = 0; i < 3; ++i)
        {
            const std::string prefix = "eq" + std::to_string(i + 1) + "_";
            t[prefix + "freq"] = [i](R& r, const std::string& v) { r.eqs[i].frequency = Float(v, 0.0, 30000.0); };
            t[prefix + "bw"] = [i](R& r, const std::string& v) { r.eqs[i].bandwidth = Float(v, 0.001, 4.0); };
            t[prefix + "gain"] = [i](R& r, const std::string& v) { r.eqs[i].gain = Float(v, -96.0, 24.0); };
            t[prefix + "vel2gain"] = [i](R& r, const std::string& v) { r.eqs[i].vel2gain = Float(v, -96.0, 24.0); };
            t[prefix + "vel2freq"] = [i](R& r, const std::string& v) { r.eqs[i].vel2freq = Float(v, -30000.0, 30000.0); };
        }
        const std::pair<const char*, LFODescription R::*> lfos[] = {
            {"amplfo_", &R::amplfo}, {"pitchlfo_", &R::pitchlfo}, {"fillfo_", &R::fillfo}};
        for (const auto& [prefix, lfo] : lfos)
        {
            t[std::string(prefix) + "freq"] = [lfo](R& r, const std::string& v) { (r.*lfo).frequency = Float(v, 0.0, 100.0); };
            t[std::string(prefix) + "depth"] = [lfo](R& r, const std::string& v) { (r.*lfo).depth = Float(v, -9600.0, 9600.0); };
            t[std::string(prefix) + "delay"] = [lfo](R& r, const std::string& v) { (r.*lfo).delay = Float(v, 0.0, 100.0); };
            t[std::string(prefix) + "fade"] = [lfo](R& r, const std::string& v) { (r.*lfo).fade = Float(v, 0.0, 100.0); };
        }
        return t;
    }();
    return table;
}

} // namespace

int ParseNoteValue(const std::string& text)
{
    if (!text.empty() && std::isalpha(static_cast<unsigned char>(text[0])))
    {
        static constexpr int kSemitones[] = {9, 11, 0, 2, 4, 5, 7}; // a b c d e f g
        const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
        if (letter < 'a' || letter > 'g')
            throw std::invalid_argument("expected a note, got '" + text + "'");
        int note = kSemitones[letter - 'a'];
        std::size_t i = 1;
        if (i < text.size() && text[i] == '#')
            ++note, ++i;
        else if (i < text.size() && text[i] == 'b')
            --note, ++i;
        int octave = 0;
        std::string_view digits(text.data() + i, text.size() - i);
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), octave);
        if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || octave < -1 || octave > 9)
            throw std::invalid_argument("expected a note, got '" + text + "'");
        return (octave + 1) * 12 + note;
    }
    const double value = ParseNumber(text);
    return static_cast<int>(std::lround(std::clamp(value, -1000.0, 1000.0)));
}

bool ApplyRegionOpcode(RegionDescription& region, const std::string& name, const std::string& value)
{
    const auto& table = OpcodeTable();
    if (auto it = table.find(name); it != table.end())
    {
        it->second(region, value);
        return true;
    }

    // Families with a number in the name.
    if (name.rfind("amp_velcurve_", 0) == 0)
    {
        const int velocity = Int(name.substr(13), 0, 127);
        const float gain = Float(value, 0.0, 1.0);
        auto& curve = region.ampVelcurve;
        auto it = std::find_if(curve.begin(), curve.end(), [&](const auto& p) { return p.first == velocity; });
        if (it != curve.end())
            it->second = gain;
        else
            curve.emplace_back(velocity, gain);
        std::sort(curve.begin(), curve.end());
        return true;
    }

    std::string base;
    int controller = 0;
    if (!SplitControllerSuffix(name, base, controller))
        return false;
    if (controller >= kControllerCount)
        throw std::invalid_argument("controller number " + std::to_string(controller) + " is above 511");

    if (base == "lo" || base == "hi" || base == "on_lo" || base == "on_hi")
    {
        const bool trigger = base[0] == 'o';
        const bool low = base.back() == 'o';
        auto& list = trigger ? region.ccTriggers : region.ccConditions;
        auto it = std::find_if(list.begin(), list.end(), [&](const auto& c) { return c[0] == controller; });
        if (it == list.end())
            it = list.insert(list.end(), {static_cast<std::int16_t>(controller), 0, 127});
        (*it)[low ? 1 : 2] = static_cast<std::int16_t>(Int(value, 0, 127));
        return true;
    }
    for (const ModName& mod : kModNames)
    {
        if (base == mod.name)
        {
            const float depth = static_cast<float>(std::clamp(ParseNumber(value), -1.0e5, 1.0e5));
            auto& list = region.modulations;
            auto it = std::find_if(list.begin(), list.end(), [&](const CCModulation& m) {
                return m.target == mod.target && m.controller == controller;
            });
            if (it != list.end())
                it->depth = depth;
            else
                list.push_back({mod.target, static_cast<std::uint16_t>(controller), depth});
            return true;
        }
    }
    return false;
}

} // namespace Quorvel::sfz
