#include "native/scenario_on_sim.h"

#include <gtest/gtest.h>

#include "platform/message_box.h"

namespace native {

namespace {

// The linked entries by exported name: what GetProcAddress is to the Windows hosts.
struct Target {
    const char* export_name;
    void* function;
};

#define ROV_TARGET(name, bytes, kind) {"_" #name "@" #bytes, reinterpret_cast<void*>(&name)},
const Target kTargets[] = {ROV_ENTRIES(ROV_TARGET)};
#undef ROV_TARGET

}  // namespace

void Stage(const scn::Machine& machine, sim::Machine& m) {
    for (const auto& p : machine.products) m.product(p.code, p.state);
    for (const auto& f : machine.features) m.feature(f.code, f.feature, f.state);
    for (const auto& p : machine.properties) m.property(p.name, p.value);
    for (const auto& k : machine.keys) m.key(k.root, k.path, k.deny_write);
    for (const auto& v : machine.values) m.value(v.root, v.key, v.name, v.type, v.bytes);
    for (const auto& f : machine.files) {
        bool is_folder = !f.path.empty() && f.path.back() == '\\';
        if (!f.link_target.empty()) {
            m.reparse_point(f.path, f.link_target, f.symbolic_link, is_folder);
        } else if (is_folder) {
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
        node->denies_reading = f.denies_listing;
    }
    for (const auto& f : machine.system_files) m.system_file(f.name, f.file_version);
    if (machine.display) m.display(machine.display->x, machine.display->y);
    if (machine.network) {
        m.internet_connected = machine.network->connected;
        if (machine.network->site_answers) m.reachable_sites.insert(cat::kMakerSite);
        m.internet_open_fails = machine.network->open_fails;
        const sim::InternetRaise raise[] = {sim::InternetRaise::Nowhere, sim::InternetRaise::InConnectedState,
                                            sim::InternetRaise::InCheckConnection, sim::InternetRaise::InOpen,
                                            sim::InternetRaise::InClose};
        m.internet_raise = raise[machine.network->raise];
    }
    for (const auto& f : machine.folders) m.special_folder(f.csidl, f.path, f.exists);
    m.message_box_answers = machine.message_box_answers;
    for (int32_t& answer : m.message_box_answers) {
        if (answer == scn::kPressEscape || answer == scn::kCloseBox) answer = plat::kIdCancel;
    }
    for (const auto& w : machine.windows) {
        m.window(w.class_name, w.title);
        sim::Window& staged = m.windows.back();
        staged.ignores_close = w.ignores_close;
        staged.hung = w.hung;
        if (w.gone_after_ms) staged.gone_at = m.after_ms(*w.gone_after_ms);
    }
    for (const auto& p : machine.processes) {
        m.process(p.exe_name, p.ends_after_ms ? std::optional<uint64_t>(m.after_ms(*p.ends_after_ms)) : std::nullopt);
    }
    m.process_snapshot_fails = machine.process_list_fails;
    m.platform_id = machine.platform_id;
    m.deferred = machine.deferred;
    if (machine.installer_library == scn::InstallerLibrary::Missing) m.libraries.erase("msi.dll");
    if (machine.installer_library == scn::InstallerLibrary::LacksExport)
        m.libraries["msi.dll"].erase("MsiQueryProductStateA");
}

int32_t Invoke(const scn::Call& call, sim::Machine& m, const char** text) {
    const rov::EntryInfo* e = rov::FindEntry(call.entry.c_str());
    for (const Target& t : kTargets) {
        if (e == nullptr || call.entry != t.export_name) continue;
        std::vector<const char*> texts;
        for (const auto& a : call.args) texts.push_back(a ? a->c_str() : nullptr);
        rov::Result r = rov::Call(t.function, *e, m.session(), texts.data(), texts.size());
        if (text != nullptr && rov::HasTextResult(*e)) *text = r.text;
        return r.number;
    }
    ADD_FAILURE() << "no entry exported as " << call.entry;
    return -1;
}

}  // namespace native
