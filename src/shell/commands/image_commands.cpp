// The "image" group: RGBA images the page makes from pixels or from PNG/ICO
// bytes and holds by resource id (closed through "resources|close").
#include <memory>
#include <string>

#include "shell/app_state.h"
#include "shell/commands/command_args.h"
#include "shell/commands/groups.h"
#include "shell/image_decode.h"

namespace kestu::shell::commands {
namespace {

using Row = CommandRow<App>;
// Never changed once made: every reader sees the pixels it was made with.
using Image = IconImage;

// Puts the image into the table and answers its id.
void answer_new_image(App& app, const Invoke& call, Result<IconImage> image) {
  if (!image) return call.reply.reject(image.error());
  answer_value(call, app.inner().resources.add(std::make_shared<Image>(std::move(*image))));
}

std::optional<int> side_argument(const Invoke& call, std::string_view key) {
  auto side = int_argument(call, key);
  if (side && (*side < 1 || *side > static_cast<int>(kMaxImageSide))) {
    reject_args(call, key, "expected an integer from 1 to " + std::to_string(kMaxImageSide));
    return std::nullopt;
  }
  return side;
}

void new_image(App& app, Invoke& call) {
  auto rgba = bytes_argument(call, "rgba", kMaxImageBytes, RawPayload::Refused);
  if (!rgba) return;
  auto width = side_argument(call, "width");
  if (!width) return;
  auto height = side_argument(call, "height");
  if (!height) return;
  if (auto fits = check_image_size(*width, *height); !fits) return call.reply.reject(fits.error());
  const std::size_t needed = std::size_t(*width) * std::size_t(*height) * 4;
  if (rgba->size() != needed)
    return call.reply.reject("rgba holds " + std::to_string(rgba->size()) + " bytes but a " +
                             std::to_string(*width) + " by " + std::to_string(*height) +
                             " image needs " + std::to_string(needed));
  IconImage image{std::move(*rgba), std::uint32_t(*width), std::uint32_t(*height)};
  answer_new_image(app, call, std::move(image));
}

void from_bytes(App& app, Invoke& call) {
  auto bytes = bytes_argument(call, "bytes", kMaxImageBytes, RawPayload::TakenWhole);
  if (!bytes) return;
  answer_new_image(app, call, decode_image(*bytes));
}

// A page may not read the machine's files, and the program's own resources
// travel inside its executable: no path names one.
void from_path(App&, Invoke& call) {
  if (!string_argument(call, "path")) return;
  call.reply.reject("reading files is not allowed for pages");
}

// Runs body on the image the call's "rid" names.
template <class Body>
void with_image(App& app, const Invoke& call, Body body) {
  auto rid = int_argument(call, "rid");
  if (!rid) return;
  auto image = app.inner().resources.get<Image>(*rid);
  if (!image) return call.reply.reject(image.error());
  body(**image);
}

void rgba(App& app, Invoke& call) {
  with_image(app, call, [&](const Image& image) { call.reply.resolve(Json(image.rgba)); });
}

void size(App& app, Invoke& call) {
  with_image(app, call, [&](const Image& image) {
    call.reply.resolve(Json{{"width", image.width}, {"height", image.height}});
  });
}

constexpr Row kImageCommands[] = {
    {"new", new_image}, {"from_bytes", from_bytes}, {"from_path", from_path}, {"rgba", rgba},
    {"size", size},
};

}  // namespace

bool handle_image(App& app, std::string_view command, Invoke& call) {
  return run_on_app(kImageCommands, command, app, call);
}

}  // namespace kestu::shell::commands
