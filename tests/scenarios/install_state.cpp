// Which products and features count as installed.
#include "scenarios/scenario.h"

namespace scn {

namespace {
// The scenarios below that grant the key and the one that refuses writing share this path, so they
// differ in access and not in spelling.
const char kVantyxKey[] = "SOFTWARE\\Quenrow\\Vantyx Key";
}  // namespace

std::vector<Scenario> InstallStateScenarios() {
    const std::string mq_c = Code(cat::MQ_C);
    const std::string tarnwick = "{0E5A7C00-0000-4000-8000-00000000FF01}";
    const std::string long_text(5000, 'A');
    std::vector<Scenario> s;

    // Vantyx Key: the key must open for reading and writing.
    s.push_back(CA("vantyx_k1_installed", Machine().product(cat::VX_K1).key(HKLM, kVantyxKey),
                   "_GetVantyxInstallState@4", {{"QKVERSION", "1"}}));
    s.push_back(CA("vantyx_k2_other_user", Machine().product(cat::VX_K2, plat::kStateAbsent).key(HKLM, kVantyxKey),
                   "_GetVantyxInstallState@4", {{"QKVERSION", "1"}}));
    s.push_back(CA("vantyx_advertised", Machine().product(cat::VX_K1, plat::kStateAdvertised).key(HKLM, kVantyxKey),
                   "_GetVantyxInstallState@4", {{"QKVERSION", ""}}));
    s.push_back(CA("vantyx_without_key", {{Installed(cat::VX_K1)}}, "_GetVantyxInstallState@4", {{"QKVERSION", ""}}));
    s.push_back(CA("vantyx_key_refuses_write", Machine().product(cat::VX_K1).key(HKLM, kVantyxKey, true),
                   "_GetVantyxInstallState@4", {{"QKVERSION", ""}}));

    // Marquel for scripts.
    s.push_back(PlainCall("marquel_a", {{Installed(cat::MQ_A)}}, "_GetMarquelInstallState@0", {}, 1));
    s.push_back(PlainCall("marquel_b_other_user", {{Installed(cat::MQ_B, plat::kStateAbsent)}},
                          "_GetMarquelInstallState@0", {}, 1));
    s.push_back(PlainCall("marquel_advertised", {{Installed(cat::MQ_A, plat::kStateAdvertised)}},
                          "_GetMarquelInstallState@0", {}, 0));
    s.push_back(PlainCall("marquel_none", {}, "_GetMarquelInstallState@0", {}, 0));

    // The product chosen by QKAPPLICATION.
    s.push_back(CA("product_marquel", Machine().product(cat::MQ_C).property("QKAPPLICATION", "CLA_MARQUEL"),
                   "_GetProductInstallState@4", {{"QK_INSTALLED", "1"}}));
    s.push_back(CA("product_marquel_lower_case_other_user",
                   Machine().product(cat::MQ_C, plat::kStateAbsent).property("QKAPPLICATION", "cla_marquel"),
                   "_GetProductInstallState@4", {{"QK_INSTALLED", "1"}}));
    s.push_back(CA("product_holtrun_hd", Machine().product(cat::HR_HD).property("QKAPPLICATION", "Cla_Holtrun_HD"),
                   "_GetProductInstallState@4", {{"QK_INSTALLED", "1"}}));
    s.push_back(CA("product_plain_holtrun_is_not_hd",
                   Machine().product(cat::HR_HD).property("QKAPPLICATION", "CLA_HOLTRUN"), "_GetProductInstallState@4",
                   {{"QK_INSTALLED", ""}}));
    s.push_back(CA("product_advertised",
                   Machine().product(cat::MQ_C, plat::kStateAdvertised).property("QKAPPLICATION", "CLA_MARQUEL"),
                   "_GetProductInstallState@4", {{"QK_INSTALLED", ""}}));
    s.push_back(CA("product_no_application", {{Installed(cat::MQ_C), Installed(cat::HR_HD)}},
                   "_GetProductInstallState@4", {{"QK_INSTALLED", ""}}));
    s.push_back(CA("product_earlier_finding_kept",
                   Machine().property("QKAPPLICATION", "CLA_MARQUEL").property("QK_INSTALLED", "1"),
                   "_GetProductInstallState@4", {{"QK_INSTALLED", "1"}}));

    // Codes passed in by scripts: the two entries differ only in result width.
    for (const char* entry : {"_GetProductInstallStateWSE@4", "_TarnwickInstalled@4"}) {
        std::string p = entry[4] == 'P' ? "wse_" : "tarnwick_";
        s.push_back(PlainCall(p + "installed", {{{tarnwick, plat::kStateDefault}}}, entry, {tarnwick}, 1));
        s.push_back(PlainCall(p + "other_user", {{{tarnwick, plat::kStateAbsent}}}, entry, {tarnwick}, 1));
        s.push_back(PlainCall(p + "advertised", {{{tarnwick, plat::kStateAdvertised}}}, entry, {tarnwick}, 0));
        s.push_back(PlainCall(p + "unknown", {}, entry, {tarnwick}, 0));
        s.push_back(PlainCall(p + "malformed", {}, entry, {std::string("not a product code")}, 0));
        s.push_back(PlainCall(p + "empty", {}, entry, {std::string()}, 0));
        s.push_back(PlainCall(p + "null", {}, entry, {std::nullopt}, 0));
        s.push_back(PlainCall(p + "very_long", {}, entry, {long_text}, 0));
    }

    // Zolvik Free writes its own property, not QK_INSTALLED.
    s.push_back(CA("zolvik_free", {{Installed(cat::ZV_FREE)}}, "_GetZolvikFreeInstallState@4",
                   {{"QKINSTALLED", "1"}, {"QK_INSTALLED", ""}}));
    s.push_back(CA("zolvik_free_advertised", {{Installed(cat::ZV_FREE, plat::kStateAdvertised)}},
                   "_GetZolvikFreeInstallState@4", {{"QKINSTALLED", ""}}));

    // Kastel 1.3: installed only without the other Kastel release.
    s.push_back(PlainCall("kastel_1_3_alone", {{Installed(cat::PV_L2A)}}, "_IsPVKastel_1_3_Installed@0", {}, 1));
    s.push_back(PlainCall("kastel_both", {{Installed(cat::PV_L2A), Installed(cat::PV_L2B)}},
                          "_IsPVKastel_1_3_Installed@0", {}, 0));
    s.push_back(PlainCall("kastel_other_alone", {{Installed(cat::PV_L2B)}}, "_IsPVKastel_1_3_Installed@0", {}, 0));
    s.push_back(PlainCall("kastel_neither", {}, "_IsPVKastel_1_3_Installed@0", {}, 0));

    // Presvia demos.
    s.push_back(CA("packs_demo1", Machine().product(cat::PV_DEMO1).property("QKAPPLICATION", "CLA_PRESVIA"),
                   "_GetExistProductPacks@4", {{"QKHAS_PVDEMO", "YES"}, {"QKHAS_PV2DEMO", ""}}));
    s.push_back(CA("packs_both_demos_first_wins",
                   Machine().product(cat::PV_DEMO1).product(cat::PV_DEMO2).property("QKAPPLICATION", "cla_presvia"),
                   "_GetExistProductPacks@4", {{"QKHAS_PVDEMO", "YES"}, {"QKHAS_PV2DEMO", ""}}));
    s.push_back(CA("packs_demo2_other_user",
                   Machine().product(cat::PV_DEMO2, plat::kStateAbsent).property("QKAPPLICATION", "CLA_PRESVIA"),
                   "_GetExistProductPacks@4", {{"QKHAS_PVDEMO", ""}, {"QKHAS_PV2DEMO", "YES"}}));
    s.push_back(CA("packs_other_application", Machine().product(cat::PV_DEMO1).property("QKAPPLICATION", "CLA_MARQUEL"),
                   "_GetExistProductPacks@4", {{"QKHAS_PVDEMO", ""}, {"QKHAS_PV2DEMO", ""}}));

    // One feature of a product: only "local" counts.
    const std::string vx = Code(cat::VX2);
    s.push_back(PlainCall("feature_local", {{Installed(cat::VX2)}, {{vx, "Core", plat::kStateLocal}}},
                          "_VANTYXFeatureCheck@8", {vx, std::string("Core")}, 1));
    s.push_back(PlainCall("feature_source", {{Installed(cat::VX2)}, {{vx, "Core", plat::kStateSource}}},
                          "_VANTYXFeatureCheck@8", {vx, std::string("Core")}, 0));
    s.push_back(PlainCall("feature_unknown_name", {{Installed(cat::VX2)}, {{vx, "Core", plat::kStateLocal}}},
                          "_VANTYXFeatureCheck@8", {vx, std::string("Other")}, 0));
    s.push_back(PlainCall("feature_unknown_product", {}, "_VANTYXFeatureCheck@8", {vx, std::string("Core")}, 0));
    s.push_back(PlainCall("feature_null_name", {{Installed(cat::VX2)}, {{vx, "Core", plat::kStateLocal}}},
                          "_VANTYXFeatureCheck@8", {vx, std::nullopt}, 0));
    s.push_back(PlainCall("feature_empty_code", {}, "_VANTYXFeatureCheck@8", {std::string(), std::string("Core")}, 0));
    return s;
}

}  // namespace scn
