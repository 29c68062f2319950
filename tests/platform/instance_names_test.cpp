// Single-instance names another account made first: whose an existing name is, where the names
// live (the program's private namespace or the global one), and what the calls do with a name
// the simulation says another account holds (it fails closed).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/config.h"
#include "platform/errors.h"
#include "platform/process.h"
#include "platform/sim.h"
#include "platform/src/instance_namespace.h"
#include "platform/src/instance_owner.h"
#include "platform/text.h"
#include "support/foreign_name_notes.h"
#include "support/lock_probe.h"
#include "support/temp_dir.h"

namespace {

using plat::DWORD;
using Note = testsupport::ForeignNameNotes::Note;

constexpr wchar_t kUserSid[] = L"S-1-5-21-1004336348-1177238915-682003330-1001";

TEST(InstanceOwner, OnlyAdministratorsAndSystemOwnTheProgramsNames) {
    struct Case {
        const wchar_t* owner;
        bool ours;
    };
    const Case cases[] = {
        {L"S-1-5-32-544", true},   // Administrators: an elevated start
        {L"S-1-5-18", true},       // SYSTEM
        {kUserSid, false},         // a local user
        {L"S-1-5-32-545", false},  // Users
        {L"S-1-5-19", false},      // LOCAL SERVICE
        {L"S-1-5-32-5440", false}, {L"S-1-5-32-54", false},
        {L"S-1-5-180", false},     {L"", false},  // no owner, or one that cannot be read
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.ours, plat::IsOurOwner(c.owner)) << testing::PrintToString(c.owner);
}

// Where the names live after one try at the namespace: the program's namespace when this start
// made it or it is the program's (owned by Administrators or SYSTEM); the global namespace where
// the system makes no boundary, the namespace cannot be made for another reason or another
// account owns it; one that exists but cannot be opened (its maker's handle is closed) is made
// again while tries are left.
TEST(InstanceNamespace, WhereTheNamesLiveAfterATry) {
    using plat::NamespaceChoice;
    constexpr DWORD kExists = plat::kErrorAlreadyExists;
    struct Case {
        const char* what;
        plat::NamespaceTry tried;
        int left;
        NamespaceChoice choice;
    };
    const Case cases[] = {
        {"no boundary (Wine)", {false, 0, 0, L""}, 3, NamespaceChoice::kGlobal},
        {"made", {true, 0, 0, L""}, 3, NamespaceChoice::kMade},
        {"made on the last try", {true, 0, 0, L""}, 1, NamespaceChoice::kMade},
        {"opened, Administrators'",
         {true, kExists, 0, plat::kAdministratorsSid},
         3,
         NamespaceChoice::kOpened},
        {"opened, SYSTEM's",
         {true, kExists, 0, plat::kLocalSystemSid},
         1,
         NamespaceChoice::kOpened},
        {"opened, a user's", {true, kExists, 0, kUserSid}, 3, NamespaceChoice::kGlobal},
        {"opened, Users'", {true, kExists, 0, L"S-1-5-32-545"}, 3, NamespaceChoice::kGlobal},
        {"opened, owner unreadable", {true, kExists, 0, L""}, 3, NamespaceChoice::kGlobal},
        {"exists, cannot be opened", {true, kExists, 2, L""}, 3, NamespaceChoice::kTryAgain},
        {"exists, cannot be opened, tries left",
         {true, kExists, 5, L""},
         2,
         NamespaceChoice::kTryAgain},
        {"exists, cannot be opened, last try",
         {true, kExists, 2, L""},
         1,
         NamespaceChoice::kGlobal},
        {"refused", {true, plat::kErrorAccessDenied, 0, L""}, 3, NamespaceChoice::kGlobal},
        {"no such call", {true, 120, 0, L""}, 3, NamespaceChoice::kGlobal},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.choice, plat::ChooseNamespace(c.tried, c.left)) << c.what;
}

// A namespace that cannot be opened is made again, three tries in all, then the global names
// serve; one made again meanwhile serves at once.
TEST(InstanceNamespace, ANamespaceThatCannotBeOpenedIsTriedThreeTimes) {
    int tries = 0;
    EXPECT_EQ(plat::NamespaceChoice::kGlobal, plat::SettleNamespace([&tries] {
                  ++tries;
                  return plat::NamespaceTry{true, plat::kErrorAlreadyExists, 2, L""};
              }));
    EXPECT_EQ(3, tries);
    tries = 0;
    EXPECT_EQ(plat::NamespaceChoice::kMade, plat::SettleNamespace([&tries] {
                  ++tries;
                  return tries == 1 ? plat::NamespaceTry{true, plat::kErrorAlreadyExists, 2, L""}
                                    : plat::NamespaceTry{true, 0, 0, L""};
              }));
    EXPECT_EQ(2, tries);
}

// A namespace another account owns is passed over for the global names, and noted as a name
// made first.
TEST(InstanceNamespace, ANamespaceAnotherAccountOwnsIsNoted) {
    const testsupport::ForeignNameNotes notes;
    EXPECT_EQ(plat::NamespaceChoice::kGlobal, plat::SettleNamespace([] {
                  return plat::NamespaceTry{true, plat::kErrorAlreadyExists, 0, kUserSid};
              }));
    EXPECT_EQ(notes.All(), std::vector<Note>{Note(plat::kInstanceNamespace, kUserSid)});
}

class TakenNames : public ::testing::Test {
protected:
    TakenNames() : m_saved(plat::Config()) {
        plat::PlatformConfig config = m_saved;
        config.simDir = m_dir.file("sim");
        plat::SetConfig(config);
    }
    ~TakenNames() override { plat::SetConfig(m_saved); }

    // A name of this test alone: each name is noted once per process.
    static std::wstring Name(const std::wstring& what) {
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        return plat::Utf8ToWide(test->name()) + L"-" + what;
    }

    bool LockHeld(const std::wstring& name) const {
        return testsupport::LockFileHeld(m_dir.file("sim") + "/locks/" + plat::WideToUtf8(name) +
                                         ".lock");
    }

    testsupport::TempDir m_dir;
    plat::PlatformConfig m_saved;
};

// Another account's global name (a standard user may make one first, with any owner but the
// program's) cannot be told from a holder where the names live in the global namespace only:
// every call reads it as held, at once, holds nothing, and the name is noted once with its
// owner. Two holders are never let in.
TEST_F(TakenNames, ANameAnotherAccountMadeFirstReadsAsHeld) {
    const testsupport::ForeignNameNotes notes;
    struct Case {
        const char* call;
        std::function<DWORD(const std::wstring&)> take;
    };
    const Case cases[] = {
        {"single", [](const std::wstring& n) { return plat::SingleInstance(n); }},
        {"claim now", [](const std::wstring& n) { return plat::ClaimSingleInstance(n); }},
        {"claim", [](const std::wstring& n) { return plat::ClaimSingleInstance(n, 30000); }},
    };
    for (const Case& c : cases) {
        for (const std::wstring& owner : {std::wstring(kUserSid), std::wstring()}) {
            const std::wstring name = Name(plat::Utf8ToWide(c.call) + L"-" + owner);
            SCOPED_TRACE(testing::PrintToString(name));
            plat::sim::names::TakeFirst(name, owner);
            const auto before = std::chrono::steady_clock::now();
            EXPECT_EQ(plat::kErrorAlreadyExists, c.take(name));
            EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
            EXPECT_FALSE(LockHeld(name));
            bool anotherAccount = false;
            EXPECT_EQ(plat::kErrorAlreadyExists, plat::SingleInstance(name, &anotherAccount))
                << "still held";
            EXPECT_TRUE(anotherAccount) << "told from a holder of the program's";
            EXPECT_EQ(0u, plat::HandOverSingleInstance(name, 1, 0)) << "nothing to hand over";
            plat::ReleaseSingleInstance(name);
            EXPECT_EQ(notes.Of(name), std::vector<Note>{Note(name, owner)});
        }
    }
}

// A name whose owner is Administrators or SYSTEM is another start of the program: refused, a
// claim waits its time for it, and nothing is noted.
TEST_F(TakenNames, ANameOwnedByAdministratorsOrSystemIsAnotherStart) {
    const testsupport::ForeignNameNotes notes;
    for (const wchar_t* owner : {plat::kAdministratorsSid, plat::kLocalSystemSid}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(owner)));
        const std::wstring name = Name(owner);
        plat::sim::names::TakeFirst(name, owner);
        bool anotherAccount = true;
        EXPECT_EQ(plat::kErrorAlreadyExists, plat::SingleInstance(name, &anotherAccount));
        EXPECT_FALSE(anotherAccount);
        const auto before = std::chrono::steady_clock::now();
        EXPECT_EQ(plat::kErrorAlreadyExists, plat::ClaimSingleInstance(name, 300));
        EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(300));
        EXPECT_FALSE(LockHeld(name));
    }
    EXPECT_TRUE(notes.All().empty());
    // Other names are as they were.
    const std::wstring free = Name(L"free");
    bool anotherAccount = true;
    EXPECT_EQ(0u, plat::SingleInstance(free, &anotherAccount));
    EXPECT_FALSE(anotherAccount);
    anotherAccount = true;
    EXPECT_EQ(plat::kErrorAlreadyExists, plat::SingleInstance(free, &anotherAccount));
    EXPECT_FALSE(anotherAccount) << "held by this program";
    plat::ReleaseSingleInstance(free);
}

// Where the program's namespace serves, a name lives there with its global twin: another
// account's global name of the same text is passed over and noted, and the name is held there,
// so a second start is refused. Where the namespace cannot be had the global name decides, and
// another account's object there reads as held. Another start's global name refuses a start
// either way.
TEST_F(TakenNames, TheNamespaceDecidesWhereItServesElseAnotherAccountsNameIsHeld) {
    const testsupport::ForeignNameNotes notes;
    constexpr DWORD kExists = plat::kErrorAlreadyExists;
    struct Case {
        const char* what;
        plat::sim::names::Namespace space;
        bool inNamespace;
    };
    const Case cases[] = {
        {"made", {true, 0, 0, L""}, true},
        {"opened-Administrators", {true, kExists, 0, plat::kAdministratorsSid}, true},
        {"opened-SYSTEM", {true, kExists, 0, plat::kLocalSystemSid}, true},
        {"opened-user", {true, kExists, 0, kUserSid}, false},
        {"opened-unreadable", {true, kExists, 0, L""}, false},
        {"unopenable", {true, kExists, 2, L""}, false},
        {"refused", {true, plat::kErrorAccessDenied, 0, L""}, false},
        {"no-boundary", {false, 0, 0, L""}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plat::sim::names::SetNamespace(c.space);
        const std::wstring single = Name(plat::Utf8ToWide(c.what) + L"-single");
        const std::wstring claim = Name(plat::Utf8ToWide(c.what) + L"-claim");
        plat::sim::names::TakeFirst(single, kUserSid);
        plat::sim::names::TakeFirst(claim, kUserSid);
        EXPECT_EQ(c.inNamespace ? 0u : kExists, plat::SingleInstance(single));
        EXPECT_EQ(c.inNamespace, LockHeld(single));
        EXPECT_EQ(kExists, plat::SingleInstance(single)) << "a second start";
        const auto before = std::chrono::steady_clock::now();
        EXPECT_EQ(c.inNamespace ? 0u : kExists, plat::ClaimSingleInstance(claim, 30000));
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
        EXPECT_EQ(c.inNamespace, LockHeld(claim));
        plat::ReleaseSingleInstance(single);
        plat::ReleaseSingleInstance(claim);
        EXPECT_FALSE(LockHeld(single));
        EXPECT_EQ(notes.Of(single), std::vector<Note>{Note(single, kUserSid)});

        const std::wstring other = Name(plat::Utf8ToWide(c.what) + L"-other-start");
        plat::sim::names::TakeFirst(other, plat::kAdministratorsSid);
        EXPECT_EQ(kExists, plat::SingleInstance(other));
        EXPECT_FALSE(LockHeld(other));
    }
}

// Names found before the program's log opened wait for it, in the order found.
TEST_F(TakenNames, NotesFoundBeforeTheSinkWaitForIt) {
    plat::SetForeignNameSink(nullptr);
    const std::wstring first = Name(L"first");
    const std::wstring second = Name(L"second");
    plat::sim::names::TakeFirst(first, kUserSid);
    plat::sim::names::TakeFirst(second, L"S-1-5-32-545");
    EXPECT_EQ(plat::kErrorAlreadyExists, plat::SingleInstance(first));
    EXPECT_EQ(plat::kErrorAlreadyExists, plat::ClaimSingleInstance(second, 100));
    EXPECT_EQ(plat::kErrorAlreadyExists, plat::SingleInstance(first));
    const testsupport::ForeignNameNotes notes;
    std::vector<Note> ours;
    for (const Note& note : notes.All()) {
        if (note.first == first || note.first == second)
            ours.push_back(note);
    }
    EXPECT_EQ(ours, (std::vector<Note>{{first, kUserSid}, {second, L"S-1-5-32-545"}}));
}

}  // namespace
