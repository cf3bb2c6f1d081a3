// The Presvia edition ladder and disc identification.
#include <string>

#include "scenarios/scenario.h"

namespace scn {

namespace {
// Disc GUIDs are stored in this key's default value, which the helpers address with an empty value
// name.
const char kPresviaKey[] = "SOFTWARE\\Quenrow\\Presvia";

// The Presvia key with its default value holding a text (terminator stored).
RegValue DiscGuid(const std::string& text) { return Text(HKLM, kPresviaKey, "", text); }
// Returns a std::string, so callers can append to the GUID or change its case without touching the
// catalogue.
std::string Guid(cat::Disc disc) { return cat::kDiscGuid[disc]; }

// Serves two purposes: scenario names made from catalogue labels, and GUIDs that differ from the
// catalogue in case alone. Digits, braces and hyphens pass through unchanged.
std::string Lower(std::string text) {
    for (char& c : text) {
        // Plain ASCII arithmetic, independent of the locale: 'D' is 3 past 'A' and becomes 'd', 3
        // past 'a'.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// The findings of the two custom actions, all named so unset ones are checked too.
std::vector<Property> Presence(const char* merido, const char* kastel, const char* lira) {
    // An argument of "" is still listed, so a property written by mistake makes the scenario fail.
    return {{"QKHAS_MERIDO", merido}, {"QKHAS_KASTEL", kastel}, {"QKHAS_LIRA", lira}};
}
}  // namespace

std::vector<Scenario> PresviaEditionScenarios() {
    std::vector<Scenario> s;

    // Each rung alone gives its level; the ladder, step by step.
    struct Rung {
        cat::Product product;
        int level;
        const char* word;
    } rungs[] = {
        {cat::PV_L6A, 6, "MERIDO"}, {cat::PV_L6B, 6, "MERIDO"}, {cat::PV_L3A, 3, "MERIDO"}, {cat::PV_L3B, 3, "MERIDO"},
        {cat::PV_L3C, 3, "MERIDO"}, {cat::PV_L5, 5, "KASTEL"},  {cat::PV_L2A, 2, "KASTEL"}, {cat::PV_L2B, 2, "KASTEL"},
        {cat::PV_L2C, 2, "KASTEL"}, {cat::PV_L4, 4, "LIRA"},    {cat::PV_L1A, 1, "LIRA"},   {cat::PV_L1B, 1, "LIRA"},
    };
    for (const Rung& r : rungs) {
        std::string label = Lower(cat::kProductLabel[r.product]);
        Machine alone{{Installed(r.product)}};
        s.push_back(Plain("ladder_only_" + label, alone, "_CheckPresviaVersion@0", r.level));
        std::string word = r.word;
        s.push_back(
            CA("packs_only_" + label, alone, "_GetPresviaPacks@4",
               Presence(word == "MERIDO" ? "YES" : "", word == "KASTEL" ? "YES" : "", word == "LIRA" ? "YES" : "")));
        s.push_back(CA("version_only_" + label, alone, "_GetPresviaVersion@4", {{"QKVERSION", r.word}}));
    }

    // Installed for another user counts; advertised does not.
    s.push_back(Plain("ladder_other_user", {{Installed(cat::PV_L5, plat::kStateAbsent)}}, "_CheckPresviaVersion@0", 5));
    s.push_back(Plain("ladder_advertised_skipped",
                      {{Installed(cat::PV_L6A, plat::kStateAdvertised), Installed(cat::PV_L2C)}},
                      "_CheckPresviaVersion@0", 2));

    // Tie-breaks: edition before generation, Presvia 2 first within an edition.
    struct Pair {
        const char* name;
        cat::Product a, b;
        int level;
    } pairs[] = {
        {"l3a_beats_l5", cat::PV_L3A, cat::PV_L5, 3},   {"l3c_beats_l5", cat::PV_L3C, cat::PV_L5, 3},
        {"l6b_beats_l3a", cat::PV_L6B, cat::PV_L3A, 6}, {"l2c_beats_l4", cat::PV_L2C, cat::PV_L4, 2},
        {"l5_beats_l2a", cat::PV_L5, cat::PV_L2A, 5},   {"l4_beats_l1a", cat::PV_L4, cat::PV_L1A, 4},
        {"l1b_beats_x1", cat::PV_L1B, cat::PV_X1, 1},
    };
    for (const Pair& p : pairs) {
        s.push_back(Plain(std::string("ladder_") + p.name, {{Installed(p.a), Installed(p.b)}}, "_CheckPresviaVersion@0",
                          p.level));
    }
    s.push_back(CA("packs_merido_over_kastel", {{Installed(cat::PV_L3A), Installed(cat::PV_L5)}}, "_GetPresviaPacks@4",
                   Presence("YES", "", "")));
    s.push_back(CA("version_merido_over_kastel", {{Installed(cat::PV_L3A), Installed(cat::PV_L5)}},
                   "_GetPresviaVersion@4", {{"QKVERSION", "MERIDO"}}));

    // Level 0: Presvia products outside the ladder, or nothing; nothing written,
    // nothing cleared.
    for (cat::Product outside : {cat::PV_X1, cat::PV_X2}) {
        std::string label = Lower(cat::kProductLabel[outside]);
        s.push_back(Plain("ladder_only_" + label, {{Installed(outside)}}, "_CheckPresviaVersion@0", 0));
        s.push_back(CA("packs_only_" + label, {{Installed(outside)}}, "_GetPresviaPacks@4", Presence("", "", "")));
        s.push_back(CA("version_only_" + label, Machine().product(outside).value(DiscGuid(Guid(cat::DISC_I))),
                       "_GetPresviaVersion@4", {{"QKVERSION", ""}}));
    }
    s.push_back(Plain("ladder_none", {}, "_CheckPresviaVersion@0", 0));
    s.push_back(CA("packs_none_keeps_earlier", Machine().property("QKHAS_LIRA", "YES"), "_GetPresviaPacks@4",
                   Presence("", "", "YES")));
    s.push_back(CA("version_none_keeps_earlier", Machine().property("QKVERSION", "1"), "_GetPresviaVersion@4",
                   {{"QKVERSION", "1"}}));

    // LIRANOVA: level 1 only, the DISC_I GUID exactly.
    const std::string disc_i = Guid(cat::DISC_I);
    s.push_back(CA("version_liranova", Machine().product(cat::PV_L1B).value(DiscGuid(disc_i)), "_GetPresviaVersion@4",
                   {{"QKVERSION", "LIRANOVA"}}));
    s.push_back(CA("version_liranova_other_user",
                   Machine().product(cat::PV_L1A, plat::kStateAbsent).value(DiscGuid(disc_i)), "_GetPresviaVersion@4",
                   {{"QKVERSION", "LIRANOVA"}}));
    s.push_back(CA("version_liranova_other_case", Machine().product(cat::PV_L1B).value(DiscGuid(Lower(disc_i))),
                   "_GetPresviaVersion@4", {{"QKVERSION", "LIRA"}}));
    s.push_back(
        CA("version_lira_without_key", {{Installed(cat::PV_L1A)}}, "_GetPresviaVersion@4", {{"QKVERSION", "LIRA"}}));
    s.push_back(CA("version_lira_key_without_default", Machine().product(cat::PV_L1A).key(HKLM, kPresviaKey),
                   "_GetPresviaVersion@4", {{"QKVERSION", "LIRA"}}));
    s.push_back(CA("version_lira_other_disc", Machine().product(cat::PV_L1A).value(DiscGuid(Guid(cat::DISC_W))),
                   "_GetPresviaVersion@4", {{"QKVERSION", "LIRA"}}));
    s.push_back(CA("version_presvia2_lira_ignores_disc",
                   Machine().product(cat::PV_L4).product(cat::PV_L1A).value(DiscGuid(disc_i)), "_GetPresviaVersion@4",
                   {{"QKVERSION", "LIRA"}}));
    s.push_back(CA("version_merido_ignores_disc", Machine().product(cat::PV_L3B).value(DiscGuid(disc_i)),
                   "_GetPresviaVersion@4", {{"QKVERSION", "MERIDO"}}));
    // The value is read as text whatever its type, bounded by 64 bytes.
    s.push_back(CA("version_liranova_binary_without_terminator",
                   Machine().product(cat::PV_L1A).value(HKLM, kPresviaKey, "", plat::kRegBinary, disc_i),
                   "_GetPresviaVersion@4", {{"QKVERSION", "LIRANOVA"}}));
    s.push_back(CA(
        "version_liranova_expand_sz",
        Machine().product(cat::PV_L1A).value(HKLM, kPresviaKey, "", plat::kRegExpandSz, disc_i + std::string(1, '\0')),
        "_GetPresviaVersion@4", {{"QKVERSION", "LIRANOVA"}}));
    s.push_back(CA("version_disc_value_too_long",
                   Machine().product(cat::PV_L1A).value(DiscGuid(disc_i + std::string(64 - 38, ' '))),
                   "_GetPresviaVersion@4", {{"QKVERSION", "LIRA"}}));
    s.push_back(CA("version_disc_value_with_tail", Machine().product(cat::PV_L1A).value(DiscGuid(disc_i + "x")),
                   "_GetPresviaVersion@4", {{"QKVERSION", "LIRA"}}));
    return s;
}

std::vector<Scenario> DiscIdScenarios() {
    const std::string source = std::string(kStageRoot) + "Disc\\";
    // A machine whose source folder holds the given files.
    auto Source = [&](std::vector<std::string> names, std::vector<RegValue> values = {}) {
        Machine m;
        m.properties.push_back({"SourceDir", source});
        m.files.push_back({source});
        for (const std::string& n : names) m.files.push_back({source + n});
        m.values = std::move(values);
        return m;
    };
    const char* entry = "_ReadDiscId@4";
    std::vector<Scenario> s;

    // Marker files: one character searched before two; the name decides, not the catalogue.
    s.push_back(CA("disc_marker_w", Source({"DiscIdW.txt"}), entry, {{"QKDISCID", "DISCIDW"}}));
    s.push_back(CA("disc_marker_cs_two_characters", Source({"DiscIdCS.txt"}), entry, {{"QKDISCID", "DISCIDCS"}}));
    s.push_back(CA("disc_marker_lower_case", Source({"discidcq.txt"}), entry, {{"QKDISCID", "DISCIDCQ"}}));
    s.push_back(CA("disc_marker_mixed_case", Source({"dIsCiDp.TXT"}), entry, {{"QKDISCID", "DISCIDP"}}));
    s.push_back(
        CA("disc_one_character_first", Source({"DiscIdCW.txt", "DiscIdW.txt"}), entry, {{"QKDISCID", "DISCIDW"}}));
    s.push_back(CA("disc_marker_outside_catalogue", Source({"DiscIdX.txt"}), entry, {{"QKDISCID", "DISCIDX"}}));
    s.push_back(CA("disc_marker_outside_catalogue_two", Source({"DiscId7Q.txt"}), entry, {{"QKDISCID", "DISCID7Q"}}));
    s.push_back(CA("disc_marker_before_registry", Source({"DiscIdS.txt"}, {DiscGuid(Guid(cat::DISC_P))}), entry,
                   {{"QKDISCID", "DISCIDS"}}));
    s.push_back(CA("disc_first_listed_wins", Source({"DiscIdP.txt", "DiscIdW.txt"}), entry, {{"QKDISCID", "DISCIDP"}},
                   "the listing order is the host file system's"));
    // Names the patterns do not take: three characters, another extension, other files.
    s.push_back(
        CA("disc_three_characters_not_a_marker", Source({"DiscIdABC.txt", "readme.txt"}), entry, {{"QKDISCID", ""}}));
    s.push_back(CA("disc_other_extension_not_a_marker", Source({"DiscIdW.doc"}, {DiscGuid(Guid(cat::DISC_S))}), entry,
                   {{"QKDISCID", "DISCIDS"}}));

    // The registry fallback, for each disc in catalogue order.
    for (unsigned d = 0; d < cat::kDiscCount; ++d) {
        std::string id = cat::kDiscId[d];
        s.push_back(CA("disc_registry_" + Lower(id), Source({}, {DiscGuid(Guid(static_cast<cat::Disc>(d)))}), entry,
                       {{"QKDISCID", id}}));
    }
    s.push_back(
        CA("disc_registry_other_case", Source({}, {DiscGuid(Lower(Guid(cat::DISC_P)))}), entry, {{"QKDISCID", ""}}));
    s.push_back(CA("disc_registry_unknown_guid", Source({}, {DiscGuid("{0E5A7C00-0000-4000-8000-0000000003FF}")}),
                   entry, {{"QKDISCID", ""}}));
    s.push_back(CA("disc_registry_binary_without_terminator",
                   Source({}, {Bytes(HKLM, kPresviaKey, "", plat::kRegBinary, Guid(cat::DISC_CQ))}), entry,
                   {{"QKDISCID", "DISCIDCQ"}}));
    s.push_back(CA("disc_registry_value_too_long", Source({}, {DiscGuid(Guid(cat::DISC_W) + std::string(30, ' '))}),
                   entry, {{"QKDISCID", ""}}));
    s.push_back(CA("disc_registry_number", Source({}, {Number(HKLM, kPresviaKey, "", 7)}), entry, {{"QKDISCID", ""}}));
    s.push_back(CA("disc_no_marker_no_key", Source({}), entry, {{"QKDISCID", ""}}));
    s.push_back(CA("disc_key_without_default", Source({}), entry, {{"QKDISCID", ""}}));
    s.back().machine.keys.push_back({HKLM, kPresviaKey});

    // No usable source folder: straight to the registry.
    s.push_back(
        CA("disc_no_source_dir", Machine().value(DiscGuid(Guid(cat::DISC_W))), entry, {{"QKDISCID", "DISCIDW"}}));
    s.push_back(
        CA("disc_source_dir_missing_folder",
           Machine().property("SourceDir", std::string(kStageRoot) + "Nowhere\\").value(DiscGuid(Guid(cat::DISC_CS))),
           entry, {{"QKDISCID", "DISCIDCS"}}));
    s.push_back(CA("disc_nothing_at_all", {}, entry, {{"QKDISCID", ""}}));

    // Long source folders. The first pattern (11 characters) fits exactly when
    // the folder has 248; the second (13) does not, and with 250 neither does.
    auto LongSource = [&](size_t length, std::vector<std::string> names, std::vector<RegValue> values) {
        std::string dir = std::string(kStageRoot);
        while (dir.size() + 1 < length) dir += dir.size() % 60 == 59 ? '\\' : 'd';
        dir += '\\';
        Machine m;
        m.properties.push_back({"SourceDir", dir});
        m.files.push_back({dir});
        for (const std::string& n : names) m.files.push_back({dir + n});
        m.values = std::move(values);
        return m;
    };
    s.push_back(CA("disc_long_source_first_pattern_fits", LongSource(248, {"DiscIdW.txt"}, {}), entry,
                   {{"QKDISCID", "DISCIDW"}}));
    s.push_back(CA("disc_long_source_second_pattern_overflows",
                   LongSource(248, {"DiscIdCW.txt"}, {DiscGuid(Guid(cat::DISC_S))}), entry, {{"QKDISCID", "DISCIDS"}}));
    s.push_back(CA("disc_long_source_no_pattern_fits", LongSource(250, {"DiscIdW.txt"}, {DiscGuid(Guid(cat::DISC_P))}),
                   entry, {{"QKDISCID", "DISCIDP"}}));
    s.push_back(CA("disc_source_dir_too_long_for_buffer",
                   Machine()
                       .property("SourceDir", std::string(kStageRoot) + std::string(300, 's') + "\\")
                       .value(DiscGuid(Guid(cat::DISC_I))),
                   entry, {{"QKDISCID", "DISCIDI"}}));
    return s;
}

}  // namespace scn
