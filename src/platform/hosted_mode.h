// The hosted mode: a game that a host runs for a player who signs in from
// elsewhere. The player has no shell, no suspend and no wizard mode there,
// and every file name the player types must name a file directly in the
// player's own folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

// Turns the mode on when GROLT_HOSTED is set: its value must be an absolute
// path of a folder, which becomes the working folder, known by its real
// path. Null when the game may go on (hosted or not), else the one-line
// reason it cannot start. Start-up then keeps the stop signals away
// (ignore_stop_signals).
const char* settle_hosted_mode();
bool hosted_mode();
// The player's folder, its real path; empty unless a live hosted game
// settled it.
const char* hosted_folder();
// A playback takes the mode from its recording; every verdict on a name
// then comes from the recording, never from a folder. Off forgets the folder.
void set_hosted_mode(bool on);

// What the hosted mode says of a file name the player typed.
enum class name_verdict : uint8_t {
    allowed,
    outside_folder,  // not a plain name, or a path out of the player's folder
    link,            // a symbolic link in the folder
};

struct name_verdict_row {
    name_verdict verdict;
    const char* refusal;  // the message line's text; null when allowed
};

constexpr name_verdict_row name_verdict_rows[] = {
    {name_verdict::allowed, nullptr},
    {name_verdict::outside_folder, "only a file directly in your own folder can be used here"},
    {name_verdict::link, "that file is a link, which cannot be used here"},
};
static_assert(std::size(name_verdict_rows) == static_cast<std::size_t>(name_verdict::link) + 1);

// The verdict on `name` as the file system stands now, against the
// player's folder.
name_verdict live_name_verdict(const char* name);
// The refusal of a typed name: null outside the hosted mode and for a name
// that is allowed, else the text to show. A recording keeps the verdict and
// a playback takes it from there.
const char* refusal_of_typed_name(const char* name);
