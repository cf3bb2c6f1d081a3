#include "native/scenario_runner.h"

#include <gtest/gtest.h>

namespace native {

namespace {

struct Target {
    const char* export_name;
    void* function;
    const char* kind;
};

#define ROV_TARGET(name, bytes, kind) {"_" #name "@" #bytes, reinterpret_cast<void*>(&name), #kind},
const Target kTargets[] = {ROV_ENTRIES(ROV_TARGET)};
#undef ROV_TARGET

const char* Arg(const scn::Call& call, size_t i) {
    if (i >= call.args.size() || !call.args[i]) return nullptr;
    return call.args[i]->c_str();
}

}  // namespace

void Stage(const scn::Machine& machine, sim::Machine& m) {
    for (const auto& p : machine.products) m.product(p.code, p.state);
    for (const auto& f : machine.features) m.feature(f.code, f.feature, f.state);
    for (const auto& p : machine.properties) m.property(p.name, p.value);
    for (const auto& k : machine.keys) m.key(k.root, k.path, k.deny_write);
    for (const auto& v : machine.values) m.value(v.root, v.key, v.name, v.type, v.bytes);
    for (const auto& f : machine.files) {
        bool is_folder = !f.path.empty() && f.path.back() == '\\';
        if (is_folder) {
            m.folder(f.path, f.attributes != 0 ? f.attributes : plat::kAttrDirectory);
        } else if (!f.product_version.empty()) {
            const char* file_version = f.file_version.empty() ? nullptr : f.file_version.c_str();
            m.versioned_file(f.path, sim::Version(f.product_version.c_str(), file_version));
        } else {
            m.file(f.path, f.attributes != 0 ? f.attributes : plat::kAttrArchive);
        }
        sim::FileNode* node = m.stored_file(f.path);
        node->creation_time = node->write_time = m.clock - kStagedAge;
        node->in_use = f.in_use;
        node->fail_set_attributes = f.attributes_fixed;
    }
    for (const auto& f : machine.system_files) m.system_file(f.name, f.file_version);
    if (machine.display) m.display(machine.display->x, machine.display->y);
    if (machine.network) {
        m.internet_connected = machine.network->connected;
        if (machine.network->site_answers) m.reachable_sites.insert(cat::kMakerSite);
        m.internet_open_fails = machine.network->open_fails;
        const sim::InternetRaise raise[] = {sim::InternetRaise::Nowhere, sim::InternetRaise::InConnectedState,
                                            sim::InternetRaise::InCheckConnection};
        m.internet_raise = raise[machine.network->raise];
    }
    for (const auto& f : machine.folders) m.special_folder(f.csidl, f.path, f.exists);
    m.message_box_answers = machine.message_box_answers;
}

int32_t Invoke(const scn::Call& call, sim::Machine& m, const char** text) {
    for (const Target& t : kTargets) {
        if (call.entry != t.export_name) continue;
        std::string kind = t.kind;
        void* f = t.function;
        if (kind == "CA") return static_cast<int32_t>(reinterpret_cast<decltype(&GetZolvikFreeInstallState)>(f)(m.session()));
        if (kind == "I16_0") return reinterpret_cast<int16_t (*)()>(f)();
        if (kind == "I16_1") return reinterpret_cast<int16_t (*)(const char*)>(f)(Arg(call, 0));
        if (kind == "I32_0") return reinterpret_cast<int32_t (*)()>(f)();
        if (kind == "I32_1") return reinterpret_cast<int32_t (*)(const char*)>(f)(Arg(call, 0));
        if (kind == "I32_2") return reinterpret_cast<int32_t (*)(const char*, const char*)>(f)(Arg(call, 0), Arg(call, 1));
        const char* result = nullptr;
        if (kind == "TXT_0") result = reinterpret_cast<const char* (*)()>(f)();
        if (kind == "TXT_1") result = reinterpret_cast<const char* (*)(const char*)>(f)(Arg(call, 0));
        if (text != nullptr) *text = result;
        return 0;
    }
    ADD_FAILURE() << "no entry exported as " << call.entry;
    return -1;
}

}  // namespace native
