// What the Presvia page asks the installer, beyond the page it opens: the
// products in their order, and no query once one is found installed.
#include <gtest/gtest.h>

#include "frame/entries.h"
#include "sim/machine.h"

namespace {

std::vector<std::string> Codes(std::initializer_list<cat::Product> products) {
    std::vector<std::string> out;
    for (cat::Product p : products) out.push_back(cat::kProductCode[p]);
    return out;
}

TEST(WebPages, PresviaProductsAreAskedInOrderUntilOneIsInstalled) {
    sim::Machine none;
    EXPECT_EQ(ViewNewPVUserInfo(none.session()), 0u);
    EXPECT_EQ(none.product_queries,
              Codes({cat::PV_L6A, cat::PV_L6B, cat::PV_X1, cat::PV_L5, cat::PV_L4, cat::PV_L3A, cat::PV_L3B,
                     cat::PV_L2A, cat::PV_L2B, cat::PV_L1A, cat::PV_L1B, cat::PV_L2C, cat::PV_X2, cat::PV_L3C}));

    sim::Machine kastel;
    kastel.product(cat::PV_L2A, 5).product(cat::PV_L1A, 5).product(cat::PV_L3C, 5);
    ViewNewPVUserInfo(kastel.session());
    EXPECT_EQ(kastel.product_queries, Codes({cat::PV_L6A, cat::PV_L6B, cat::PV_X1, cat::PV_L5, cat::PV_L4, cat::PV_L3A,
                                             cat::PV_L3B, cat::PV_L2A}));
}

}  // namespace
