// The names of every stored setting the game reads or writes.
#pragma once

namespace molarix::keys {

// Each string is the name under which a value is stored. Changing one, even its spelling, makes
// values saved under the old name unreachable.
inline constexpr const char* kIsFirst = "isFirst";
// Holds the number of the patient being treated, which progression::currentPatient reads.
inline constexpr const char* kCharacterSelect = "characerSelect";
// Patient 1's stage; patient 2's is in mouthNumber2. The first name carries no digit, whereas the
// diagnosis keys below are numbered from 1.
inline constexpr const char* kMouthNumber = "mouthNumber";
inline constexpr const char* kMouthNumber2 = "mouthNumber2";
inline constexpr const char* kMouthNumber3 = "mouthNumber3";
inline constexpr const char* kMouthNumber4 = "mouthNumber4";
inline constexpr const char* kRand = "rand";
inline constexpr const char* kShowedOnce = "showedOnce";
// True makes the patient's next visit open with the diagnosis; startVisit clears it and
// finishVisit sets it when the cycle restarts.
inline constexpr const char* kChar1Diag = "char1Diag";
inline constexpr const char* kChar2Diag = "char2Diag";
inline constexpr const char* kChar3Diag = "char3Diag";
inline constexpr const char* kChar4Diag = "char4Diag";
// While true, visits open with brushing; finishVisit sets it to false.
inline constexpr const char* kPlayingFirst = "playingFirst";
inline constexpr const char* kPlayingFirst2 = "playingFirst2";
inline constexpr const char* kPlayingFirst3 = "playingFirst3";
inline constexpr const char* kPlayingFirst4 = "playingFirst4";
inline constexpr const char* kSound = "sound";
inline constexpr const char* kShouldDownloadXml = "shouldDownloadXML";
inline constexpr const char* kIsBottom = "is_bottom";
inline constexpr const char* kFirstTimeAnim = "FirstTimeAnim";
inline constexpr const char* kPlayedMore = "playedMore";
inline constexpr const char* kDirectMake = "directMake";

// The promotion feed's lists and the promoted app.
inline constexpr const char* kPromoStrings[] = {
    "cp_app_name",
    "cp_app_url",
    "cp_app_promo",
    "cp_app_image_url",
    "APPP_TO_SHOW_NAME",
    "APPP_TO_SHOW_URL",
    "APPP_TO_SHOW_PROMO",
    "APPP_TO_SHOW_IMAGE_URL",
    "APPP_TO_SHOW_IMAGE_BUFFER",
};

}  // namespace molarix::keys
