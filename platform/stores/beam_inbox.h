// The folder the device's push server stores beamed objects in, and the
// infrared folder's receive reads. A folder of its own: a receive takes
// only what was beamed, never the user's own files in "\My Documents".
#pragma once

namespace poom {

constexpr char16_t kBeamInbox[] = u"\\My Documents\\Beamed";

}  // namespace poom
