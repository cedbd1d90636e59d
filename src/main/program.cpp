/*
 * Fills StartOptions with the GTK backend factory, the embedded assets and a copy of the command
 * line, then hands over to start_app.
 */
#include "main/program.h"

#include <memory>

#include "assets/asset_table.h"
#include "assets/embedded_assets.h"
#include "main/start.h"
#include "shell/backends/gtk/gtk_backend.h"

namespace kestu::host {

int run_program(int argc, char** argv) {
  StartOptions options;
  // Only a factory is stored; start_app calls it after the record is built.
  options.make_backend = [] { return std::make_unique<shell::GtkBackend>(); };
  options.assets = std::make_unique<assets::AssetTable>(assets::embedded_asset_data());
  options.args.assign(argv, argv + argc);
  return start_app(std::move(options));
}

}  // namespace kestu::host
