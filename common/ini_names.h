// The INI files of the program folder, their sections and keys: the names every reader and
// writer uses.
//
//   config.dat (plain)
//     [LOGIN]  NAME  user name of the last successful log-in
//              H     window handle of the running instance's login or main window, "%u"
//     [NOTICE] TIP   integer do-not-remind flag of the notice pop-up window
//   user.ini (plain; the program never writes these)
//     [INFOR]  auto  "no": the start skips the pending update, the update check and the
//                    automatic log-in, as after a restart
//              xm    integer; 1 selects the debug log file and level (default 0)
//   user.ini (scrambled with the store key, CEncodedIniFile)
//     [LOGIN]  USERS the saved user names, each written "%s|" one after another
//     [<user name>] PASS  saved password, protected with the data-protection service before it
//                    is scrambled; written only while remember-password is on
//              BPASS "1"/"0" remember password; AUTO "1"/"0" automatic log-in;
//              PROVICE province id "%d" (spelled so)
//     [status] MODE  proxy mode "1", "2" or "3" for modes 0, 1, 2
//              AUTOMODE "0" when the automatic-mode flag is set, "1" when it is not
//   https.dat (plain): cache of the last notice
//     [NOTICE] id, type, num, timestart, timesend, content (line breaks stored as "\@n"),
//              strurl, title, TIP
//   Skin.dat: the temporary RAS phonebook; [<entry name>] PhoneNumber = the node's address
#pragma once

// Files.
inline constexpr wchar_t kConfigFileName[] = L"config.dat";
inline constexpr wchar_t kUserIniFileName[] = L"user.ini";
inline constexpr wchar_t kNoticeCacheFileName[] = L"https.dat";
inline constexpr wchar_t kPhonebookFileName[] = L"Skin.dat";

// config.dat
inline constexpr wchar_t kIniSectionLogin[] = L"LOGIN";
inline constexpr wchar_t kIniKeyLastName[] = L"NAME";
inline constexpr wchar_t kIniKeyWindowHandle[] = L"H";
inline constexpr wchar_t kIniSectionNotice[] = L"NOTICE";
inline constexpr wchar_t kIniKeyNoticeTip[] = L"TIP";

// user.ini, plain
inline constexpr wchar_t kIniSectionInfor[] = L"INFOR";
inline constexpr wchar_t kIniKeyAuto[] = L"auto";
inline constexpr wchar_t kIniKeyDebugLog[] = L"xm";

// user.ini, scrambled (section and key names before scrambling)
inline constexpr char kStoreSectionLogin[] = "LOGIN";
inline constexpr char kStoreKeyUsers[] = "USERS";
inline constexpr char kStoreKeyPassword[] = "PASS";
inline constexpr char kStoreKeyRememberPassword[] = "BPASS";
inline constexpr char kStoreKeyAutoLogin[] = "AUTO";
inline constexpr char kStoreKeyProvince[] = "PROVICE";
inline constexpr char kStoreSectionStatus[] = "status";
inline constexpr char kStoreKeyMode[] = "MODE";
inline constexpr char kStoreKeyAutoMode[] = "AUTOMODE";

// https.dat, section kIniSectionNotice
inline constexpr wchar_t kNoticeKeyId[] = L"id";
inline constexpr wchar_t kNoticeKeyType[] = L"type";
inline constexpr wchar_t kNoticeKeyNum[] = L"num";
inline constexpr wchar_t kNoticeKeyTimeStart[] = L"timestart";
inline constexpr wchar_t kNoticeKeyTimeEnd[] = L"timesend";
inline constexpr wchar_t kNoticeKeyContent[] = L"content";
inline constexpr wchar_t kNoticeKeyUrl[] = L"strurl";
inline constexpr wchar_t kNoticeKeyTitle[] = L"title";
inline constexpr wchar_t kNoticeKeyTip[] = L"TIP";
inline constexpr wchar_t kNoticeLineBreak[] = L"\\@n";

// Skin.dat
inline constexpr wchar_t kPhonebookKeyPhoneNumber[] = L"PhoneNumber";
