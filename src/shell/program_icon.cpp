/*
 * Decodes the embedded PNG pictures for GTK's default icon list and copies one of them to disk.
 * All pictures are decoded before GTK is called, so a missing or broken one leaves the default
 * list as it was. The file on disk gets the embedded bytes unchanged, without decoding.
 */
#include "shell/program_icon.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtk/gtk.h>

#include <string>

#include "platform/safe_files.hpp"
#include "platform/user_folders.hpp"
#include "shell/gobject_ptr.hpp"

namespace corvanith::shell {

namespace {

Result<GObjectPtr<GdkPixbuf>> decode_png(const std::vector<std::uint8_t>& bytes) {
  auto loader = adopt(gdk_pixbuf_loader_new_with_type("png", nullptr));
  if (!loader) return fail("no PNG decoder");
  GError* error = nullptr;
  // Closing is part of decoding: a picture that breaks off early may be reported only there.
  const bool written = gdk_pixbuf_loader_write(loader.get(), bytes.data(), bytes.size(), &error) &&
                       gdk_pixbuf_loader_close(loader.get(), &error);
  if (!written) {
    std::string message = error ? error->message : "the picture does not decode";
    if (error) g_error_free(error);
    // gdk-pixbuf expects a loader to be closed before its last reference goes. The message is
    // already copied, so no further error is collected.
    gdk_pixbuf_loader_close(loader.get(), nullptr);
    return fail(message);
  }
  GdkPixbuf* picture = gdk_pixbuf_loader_get_pixbuf(loader.get());
  if (!picture) return fail("the picture does not decode");
  // The loader owns the picture and drops its reference when it goes, so the result needs one of
  // its own.
  return GObjectPtr<GdkPixbuf>(GDK_PIXBUF(g_object_ref(picture)));
}

}  // namespace

Result<void> use_program_icon(const AssetTable& assets) {
  std::vector<GObjectPtr<GdkPixbuf>> pictures;
  GList* list = nullptr;
  for (const auto path : program_icon_paths) {
    auto bytes = read_asset(assets, path);
    if (!bytes) return fail(std::string(path) + " is not among the pages");
    auto picture = decode_png(*bytes);
    if (!picture) return fail(std::string(path) + ": " + picture.error());
    pictures.push_back(std::move(picture).value());
  }
  // The list only borrows the pictures; `pictures` keeps them alive during the GTK call, and
  // g_list_free then frees just the nodes.
  for (const auto& picture : pictures) list = g_list_append(list, picture.get());
  gtk_window_set_default_icon_list(list);  // takes its own references
  g_list_free(list);
  return {};
}

Result<std::filesystem::path> write_program_icon(const AssetTable& assets, const std::filesystem::path& folder,
                                                 std::string_view name) {
  // Index 3 is the last of the four paths, the 128-pixel picture.
  auto bytes = read_asset(assets, program_icon_paths[3]);
  if (!bytes) return fail("the program icon is not among the pages");
  if (auto made = platform::create_private_folder(folder); !made) return fail(made.error());
  // The file is opened relative to this folder handle, so its full path is not looked up a second
  // time.
  auto anchor = platform::open_folder(folder, true);
  if (!anchor) return fail(anchor.error());
  const std::string file = std::string(name) + ".png";
  auto out = platform::open_regular_file_at(anchor.value().get(), file, platform::FileAccess::create_or_truncate, 0600);
  if (!out) return fail(out.error());
  const std::string_view data(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  if (auto written = platform::write_all(out.value().get(), data); !written) return fail(written.error());
  return folder / file;
}

}  // namespace corvanith::shell
