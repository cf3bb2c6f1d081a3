// What the install-state entries ask the installer, beyond their findings: the
// order of queries, the queries they must not make, and bad script input.
#include <gtest/gtest.h>

#include "frame/entries.h"
#include "sim/machine.h"

namespace {

std::vector<std::string> Codes(std::initializer_list<cat::Product> products) {
    std::vector<std::string> out;
    for (cat::Product p : products) out.push_back(cat::kProductCode[p]);
    return out;
}

TEST(InstallState, FirstDemoFoundEndsTheSearch) {
    sim::Machine m;
    m.property("QKAPPLICATION", "CLA_PRESVIA").product(cat::PV_DEMO1, 5).product(cat::PV_DEMO2, 5);
    GetExistProductPacks(m.session());
    EXPECT_EQ(m.product_queries, Codes({cat::PV_DEMO1}));
}

TEST(InstallState, KastelAsksBothReleasesInOrder) {
    sim::Machine m;
    m.product(cat::PV_L2A, 1);
    EXPECT_EQ(IsPVKastel_1_3_Installed(), 0);
    EXPECT_EQ(m.product_queries, Codes({cat::PV_L2A, cat::PV_L2B}));
}

TEST(InstallState, MarquelAsksTheSecondCodeOnlyWhenTheFirstIsMissing) {
    sim::Machine m;
    m.product(cat::MQ_A, 5);
    EXPECT_EQ(GetMarquelInstallState(), 1);
    EXPECT_EQ(m.product_queries, Codes({cat::MQ_A}));
}

TEST(InstallState, NoApplicationNoQuery) {
    struct Case {
        const char* application;
    } cases[] = {{""}, {"CLA_ZOLVIK"}, {"CLA_MARQUEL_PLAYER"}};
    for (const Case& c : cases) {
        sim::Machine m;
        m.property("QKAPPLICATION", c.application);
        EXPECT_EQ(GetProductInstallState(m.session()), 0u);
        EXPECT_EQ(GetExistProductPacks(m.session()), 0u);
        EXPECT_TRUE(m.product_queries.empty()) << c.application;
        EXPECT_TRUE(m.property_writes.empty()) << c.application;
    }
}

TEST(InstallState, ApplicationTooLongForItsBufferIsNotRead) {
    // 64 characters do not fit the identifier buffer; the demo query's larger
    // buffer still reads them (and finds no match).
    sim::Machine m;
    m.property("QKAPPLICATION", std::string(64, 'C')).product(cat::MQ_C, 5);
    GetProductInstallState(m.session());
    EXPECT_TRUE(m.product_queries.empty());
    EXPECT_TRUE(m.property_writes.empty());
}

TEST(InstallState, VantyxKeyIsClosedAndNothingAskedWithoutIt) {
    sim::Machine m;
    m.product(cat::VX_K1, 5);
    GetVantyxInstallState(m.session());
    EXPECT_TRUE(m.product_queries.empty());
    m.key(plat::RegRoot::LocalMachine, "SOFTWARE\\Quenrow\\Vantyx Key");
    GetVantyxInstallState(m.session());
    EXPECT_EQ(m.product_queries, Codes({cat::VX_K1}));
    EXPECT_EQ(m.open_keys, 0);
}

TEST(InstallState, ScriptTextsMissingOrEmptyAreNotPassedOn) {
    sim::Machine m;
    EXPECT_EQ(GetProductInstallStateWSE(nullptr), 0);
    EXPECT_EQ(GetProductInstallStateWSE(""), 0);
    EXPECT_EQ(TarnwickInstalled(nullptr), 0);
    EXPECT_EQ(TarnwickInstalled(""), 0);
    EXPECT_EQ(VANTYXFeatureCheck(nullptr, "Core"), 0);
    EXPECT_EQ(VANTYXFeatureCheck(cat::kProductCode[cat::VX2], ""), 0);
    EXPECT_TRUE(m.product_queries.empty());
    EXPECT_EQ(m.feature_queries, 0);
}

TEST(InstallState, FeatureTextsReachTheInstallerUnchanged) {
    sim::Machine m;
    std::string lower = cat::kProductCode[cat::VX2];
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    m.feature(cat::kProductCode[cat::VX2], "Core", 3);
    EXPECT_EQ(VANTYXFeatureCheck(lower.c_str(), "Core"), 1);
    EXPECT_EQ(VANTYXFeatureCheck(cat::kProductCode[cat::VX2], "core"), 0)
        << "feature names are the installer's to compare";
}

}  // namespace
