// The tray icon "principal" as the panel sees it on a real session bus, with
// the host on the test backend.
#include "tray/main_tray.h"

#include <atomic>
#include <future>

#include "bus_peer.h"
#include "host_fixture.h"
#include "main/tray_host.h"
#include "tray/blink.h"
#include "tray/theme_probe.h"
#include "tray/tray_images.h"

namespace kestu::tray {
namespace {

using testing::BusPeer;
using testing::eventually;
using testing::FakeWatcher;

// Lets a test change the desktop's scheme while the program runs. The field is atomic because the
// program's blink thread may ask for it while the test's thread writes it.
class SwitchProbe final : public ThemeProbe {
 public:
  std::optional<ColourScheme> colour_scheme() const override { return scheme.load(); }
  std::atomic<ColourScheme> scheme{ColourScheme::Dark};
};

// Puts the image's bytes in the order IconPixmap carries them, alpha first: a pixel R, G, B, A of
// 1, 2, 3, 4 becomes 4, 1, 2, 3. Tests compare the result with pixmap() byte for byte, so the step
// of four and the order of the indexes must stay together.
std::vector<std::uint8_t> argb_of(TrayIconVariant variant) {
  auto image = tray_image(variant);
  std::vector<std::uint8_t> argb;
  for (std::size_t i = 0; i < image.rgba.size(); i += 4)
    argb.insert(argb.end(),
                {image.rgba[i + 3], image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]});
  return argb;
}

class MainTray : public host::testing::HostFixture {
 protected:
  // UNREAD and the theme probe belong to the whole process, so both are set anew for each test.
  // The probe goes in before a test calls start(), so that the first image already follows it.
  void SetUp() override {
    KESTU_NEED_TEST_BUS();
    HostFixture::SetUp();
    UNREAD.store(0);
    set_theme_probe(probe_);
    ASSERT_TRUE(client_.connected());
  }
  // A test that ended before start() has no runner, and so no icons to take down. The desktop's
  // own probe goes back in, or later tests in this process would go on asking this fixture's
  // probe.
  void TearDown() override {
    if (runner_) remove_tray_icons(app());
    set_theme_probe(std::make_shared<DesktopThemeProbe>());
  }

  std::shared_ptr<TrayIcon> icon() { return main_tray_icon(app()); }
  // The test's thread stands in for the main thread: once start() has returned, work queued for it
  // waits until a test calls this.
  void pump() { backend_->run_pending(); }

  // The caller owns the returned value and must unref it; the helpers below take null as "no such
  // value".
  GVariant* item(const char* name) {
    return client_.property(icon()->bus_name(), "/StatusNotifierItem", "org.kde.StatusNotifierItem",
                            name);
  }
  std::string item_text(const char* name) {
    GVariant* v = item(name);
    if (!v) return "<none>";
    std::string text;
    if (g_variant_is_of_type(v, G_VARIANT_TYPE_STRING) ||
        g_variant_is_of_type(v, G_VARIANT_TYPE_OBJECT_PATH)) {
      text = g_variant_get_string(v, nullptr);
    } else {
      gchar* printed = g_variant_print(v, FALSE);
      text = printed;
      g_free(printed);
    }
    g_variant_unref(v);
    return text;
  }
  std::string tooltip_title() {
    GVariant* v = item("ToolTip");
    if (!v) return "<none>";
    const gchar* title = nullptr;
    // The title is the third member of the ToolTip structure, after the icon name and the icon's
    // pixmaps. "&s" only borrows the text from v, so it is copied before v is released.
    g_variant_get_child(v, 2, "&s", &title);
    std::string text = title;
    g_variant_unref(v);
    return text;
  }
  // The first pixmap's ARGB bytes, after checking it is 64 x 64.
  std::vector<std::uint8_t> pixmap() {
    GVariant* v = item("IconPixmap");
    std::vector<std::uint8_t> bytes;
    if (!v || g_variant_n_children(v) == 0) return bytes;
    gint32 w = 0, h = 0;
    GVariant* data = nullptr;
    // "@ay" hands out a reference of its own to the byte array, which needs its own unref. The
    // pointer taken from it below is borrowed, so the bytes are copied out before either value is
    // released.
    g_variant_get_child(v, 0, "(ii@ay)", &w, &h, &data);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 64);
    gsize n = 0;
    auto* p = static_cast<const std::uint8_t*>(g_variant_get_fixed_array(data, &n, 1));
    bytes.assign(p, p + n);
    g_variant_unref(data);
    g_variant_unref(v);
    return bytes;
  }

  GVariant* call_item(const char* method, GVariant* args, std::string* error = nullptr) {
    return client_.call(icon()->bus_name(), "/StatusNotifierItem", "org.kde.StatusNotifierItem",
                        method, args, error);
  }
  GVariant* call_menu(const char* method, GVariant* args, std::string* error = nullptr) {
    return client_.call(icon()->bus_name(), "/MenuBar", "com.canonical.dbusmenu", method, args,
                        error);
  }
  struct Entry {
    gint32 id;
    std::string label;
    bool enabled;
  };
  // Asks for the layout from the root (0) to full depth (-1) with all properties, and returns the
  // root's direct children in menu order. The reply is a revision and the root node; a node is an
  // id, its properties and an array of children, each boxed in a variant. That is why the code
  // takes child 1, then child 2, then unboxes. A failed call gives an empty list.
  std::vector<Entry> menu_entries() {
    const gchar* all_properties[] = {nullptr};
    GVariant* reply = call_menu("GetLayout", g_variant_new("(ii^as)", 0, -1, all_properties));
    std::vector<Entry> entries;
    if (!reply) return entries;
    GVariant* layout = g_variant_get_child_value(reply, 1);
    GVariant* children = g_variant_get_child_value(layout, 2);
    for (gsize i = 0; i < g_variant_n_children(children); ++i) {
      GVariant* boxed = g_variant_get_child_value(children, i);
      GVariant* child = g_variant_get_variant(boxed);
      Entry e{};
      GVariant* props = nullptr;
      g_variant_get_child(child, 0, "i", &e.id);
      props = g_variant_get_child_value(child, 1);
      // g_variant_lookup leaves its target alone when the key is missing, so these starting values
      // are the answer then: an entry sent without "enabled" counts as disabled here.
      const gchar* label = "";
      g_variant_lookup(props, "label", "&s", &label);
      e.label = label;
      gboolean enabled = FALSE;
      g_variant_lookup(props, "enabled", "b", &enabled);
      e.enabled = enabled;
      entries.push_back(e);
      g_variant_unref(props);
      g_variant_unref(child);
      g_variant_unref(boxed);
    }
    g_variant_unref(children);
    g_variant_unref(layout);
    g_variant_unref(reply);
    return entries;
  }
  // A missing label is recorded as a failure but does not stop the test, so the caller goes on
  // with -1.
  gint32 menu_id(const std::string& label) {
    for (const auto& e : menu_entries())
      if (e.label == label) return e.id;
    ADD_FAILURE() << "no menu entry " << label;
    return -1;
  }
  // Sends the event as a panel would, then pumps, because what the menu item does runs on the main
  // thread. The ASSERT leaves only this helper, not the calling test.
  void click_menu(gint32 id, const char* event = "clicked") {
    GVariant* reply =
        call_menu("Event", g_variant_new("(isvu)", id, event, g_variant_new_int32(0), 0u));
    ASSERT_NE(reply, nullptr);
    g_variant_unref(reply);
    pump();
  }
  void hide_window() {
    ASSERT_TRUE(main_->hide());
    ASSERT_FALSE(*main_->is_visible());
  }
  // Earlier answers are dropped first, so that answers_ afterwards holds just what this one call
  // got. The count is Json and not a number, which lets a test send values of the wrong type.
  void set_unread_from_page(shell::Json count) {
    answers_.clear();
    dispatch("set_unread", shell::Json{{"count", std::move(count)}});
    pump();
  }

  // Shared with the program through set_theme_probe, so writing probe_->scheme is seen by the next
  // question. It starts as Dark, hence the white image in tests that do not touch it.
  std::shared_ptr<SwitchProbe> probe_ = std::make_shared<SwitchProbe>();
  BusPeer client_;
};

TEST_F(MainTray, RegistersWithTheWatcherAndShowsItself) {
  FakeWatcher watcher;
  start();
  ASSERT_NE(icon(), nullptr);
  // Registration travels over the bus, so it may arrive after start() has returned and has to be
  // waited for.
  ASSERT_TRUE(eventually([&] { return watcher.registered().size() == 1; }));
  EXPECT_EQ(watcher.registered()[0], icon()->bus_name());
  EXPECT_EQ(item_text("Id"), "principal");
  EXPECT_EQ(item_text("Title"), "Kestu");
  EXPECT_EQ(item_text("Status"), "Active");
  EXPECT_EQ(item_text("ItemIsMenu"), "false");
  EXPECT_EQ(item_text("Menu"), "/MenuBar");
  EXPECT_EQ(tooltip_title(), "Kestu");
  EXPECT_EQ(pixmap(), argb_of(TrayIconVariant::White));  // a dark desktop
}

TEST_F(MainTray, ALightDesktopRestsOnTheBlackImage) {
  // Set before start(), so the black image must be there from the beginning, with no wait for a
  // blink tick.
  probe_->scheme = ColourScheme::Light;
  start();
  EXPECT_EQ(pixmap(), argb_of(TrayIconVariant::Black));
}

TEST_F(MainTray, RegistersOnceAWatcherAppearsAndAgainWhenItsOwnerChanges) {
  start();
  ASSERT_NE(icon(), nullptr);  // no panel yet: the icon exists all the same
  EXPECT_EQ(icon()->registrations(), 0u);
  {
    // The inner scope ends this watcher before the next one is made, so the name changes owner as
    // it does when a panel restarts.
    FakeWatcher panel;
    ASSERT_TRUE(eventually([&] { return panel.registered().size() == 1; }));
  }
  FakeWatcher restarted;
  ASSERT_TRUE(eventually([&] { return restarted.registered().size() == 1; }));
  EXPECT_EQ(restarted.registered()[0], icon()->bus_name());
  // One registration for each of the two watchers. Waited for, because the watcher can see the
  // call before the icon has counted it.
  EXPECT_TRUE(eventually([&] { return icon()->registrations() == 2u; }));
}

TEST_F(MainTray, MenuHoldsOpenThenQuit) {
  start();
  auto entries = menu_entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].label, "Abrir o Kestu");
  EXPECT_EQ(entries[1].label, "Sair");
  EXPECT_TRUE(entries[0].enabled);
  EXPECT_TRUE(entries[1].enabled);
}

TEST_F(MainTray, ActivateBringsTheWindowBackAndTheOtherButtonsDoNot) {
  start();
  hide_window();
  // The window is hidden once, before the loop, and must still be hidden after both of these
  // calls.
  for (const char* method : {"ContextMenu", "SecondaryActivate"}) {
    GVariant* reply = call_item(method, g_variant_new("(ii)", 10, 10));
    ASSERT_NE(reply, nullptr) << method;
    g_variant_unref(reply);
    pump();  // the call's event was queued before its answer
    EXPECT_FALSE(*main_->is_visible()) << method;
  }
  GVariant* reply = call_item("Activate", g_variant_new("(ii)", 10, 10));
  ASSERT_NE(reply, nullptr);
  g_variant_unref(reply);
  pump();
  EXPECT_TRUE(*main_->is_visible());
  EXPECT_TRUE(*main_->is_focused());
}

TEST_F(MainTray, OnlyAReleasedLeftClickBringsTheWindowBack) {
  start();
  using K = TrayEventKind;
  using B = MouseButton;
  using S = ButtonState;
  // Each refused case differs from the accepted Click, Left, Up in one field: the state in the
  // first, the button in the next two, the kind in the other four. A handler that forgot to check
  // one of the fields fails on its cases.
  const struct {
    K kind;
    B button;
    S state;
    bool shows;
  } cases[] = {
      {K::Click, B::Left, S::Down, false}, {K::Click, B::Right, S::Up, false},
      {K::Click, B::Middle, S::Up, false}, {K::DoubleClick, B::Left, S::Up, false},
      {K::Enter, B::Left, S::Up, false},   {K::Move, B::Left, S::Up, false},
      {K::Leave, B::Left, S::Up, false},   {K::Click, B::Left, S::Up, true},
  };
  for (const auto& c : cases) {
    // Hidden again for each case, so that a window shown by one case cannot pass for the result of
    // the next.
    hide_window();
    // Calls the handler directly, without the bus, since kinds such as Enter or Move are not among
    // the calls the panel makes in these tests.
    host::on_tray_click(*icon(), TrayIconEvent{c.kind, c.button, c.state, "principal", {}});
    EXPECT_EQ(*main_->is_visible(), c.shows) << static_cast<int>(c.kind);
  }
}

TEST_F(MainTray, OpenRestoresAHiddenMinimisedWindow) {
  start();
  ASSERT_TRUE(main_->minimize());
  // Minimised first and hidden after, so that Open has two states to undo: showing alone would
  // bring back a window that is still minimised.
  hide_window();
  click_menu(menu_id("Abrir o Kestu"));
  EXPECT_TRUE(*main_->is_visible());
  EXPECT_FALSE(*main_->is_minimized());
  EXPECT_TRUE(*main_->is_focused());
  EXPECT_FALSE(app().inner().pending_exit());
}

TEST_F(MainTray, QuitEndsWithCodeZeroAlsoWithCloseToTray) {
  start();
  // Makes sure the setting is really on, or the test would say nothing about quitting in spite of
  // it.
  ASSERT_TRUE(host::CLOSE_TO_TRAY.load());
  const gint32 quit = menu_id("Sair");
  click_menu(quit, "hovered");  // only a click chooses
  EXPECT_FALSE(app().inner().pending_exit());
  click_menu(quit);
  EXPECT_EQ(app().inner().pending_exit(), 0);
}

TEST_F(MainTray, MenuEventForAnUnknownItemIsAnError) {
  start();
  std::string error;
  GVariant* reply = call_menu(
      "Event", g_variant_new("(isvu)", 99, "clicked", g_variant_new_int32(0), 0u), &error);
  // An unknown id must come back as a D-Bus error that names the id, not as an empty success, and
  // must leave no exit pending.
  EXPECT_EQ(reply, nullptr);
  EXPECT_NE(error.find("99"), std::string::npos) << error;
  pump();
  EXPECT_FALSE(app().inner().pending_exit());
}

TEST_F(MainTray, UnreadCountsOutsideUnsigned32BitsAreRefused) {
  start();
  // A start value other than zero, so that a refused count wrongly stored as 0 would be noticed.
  set_unread_from_page(7);
  ASSERT_EQ(UNREAD.load(), 7u);
  // One below the range, one above it (4294967296 is 2^32), a fraction, digits in a string, and
  // two values that are not numbers. Each must be answered with an error and leave the 7 in place.
  for (const char* text : {"-1", "4294967296", "2.5", "\"3\"", "null", "true"}) {
    set_unread_from_page(shell::Json::parse(text));
    ASSERT_EQ(answers_.size(), 1u) << text;
    EXPECT_FALSE(answers_[0].ok) << text;
    EXPECT_EQ(UNREAD.load(), 7u) << text;
  }
  // The largest value that fits, 2^32 - 1, must pass through whole, up to the tooltip's text.
  set_unread_from_page(4294967295u);
  ASSERT_EQ(answers_.size(), 1u);
  EXPECT_TRUE(answers_[0].ok);
  EXPECT_EQ(answers_[0].value, nullptr);
  EXPECT_EQ(UNREAD.load(), 4294967295u);
  EXPECT_EQ(tooltip_title(), "Kestu · 4294967295 mensagens novas");
}

TEST_F(MainTray, TooltipSaysHowManyAreUnreadEachTimeItIsSent) {
  start();
  client_.count_signal(icon()->bus_name(), "/StatusNotifierItem", "org.kde.StatusNotifierItem",
                       "NewToolTip");
  // The second 3 changes nothing in the text and must still send a signal. 1 takes the singular,
  // and 0 goes back to the bare name.
  const struct {
    std::uint32_t count;
    const char* tooltip;
  } cases[] = {
      {1, "Kestu · 1 mensagem nova"},
      {5, "Kestu · 5 mensagens novas"},
      {3, "Kestu · 3 mensagens novas"},
      {3, "Kestu · 3 mensagens novas"},
      {1000000, "Kestu · 1000000 mensagens novas"},
      {0, "Kestu"},
  };
  int sent = 0;
  for (const auto& c : cases) {
    set_unread_from_page(c.count);
    ++sent;
    EXPECT_EQ(tooltip_title(), c.tooltip);
    // Compared for equality with the calls made so far, so a call without its signal never gets
    // there. Waiting here also keeps a late signal from being counted for the next case.
    EXPECT_TRUE(eventually([&] { return client_.signals() == sent; })) << c.count;
  }
}

TEST_F(MainTray, AttentionOnlyWhenTheCountRisesWhileVisibleAndUnfocused) {
  start();
  enum class State { Focused, Unfocused, Hidden };
  const struct {
    std::uint32_t from, to;
    State state;
    bool asks;
  } cases[] = {
      {0, 1, State::Unfocused, true},  {5, 3, State::Unfocused, false},
      {3, 3, State::Unfocused, false}, {0, 1, State::Focused, false},
      {0, 1, State::Hidden, false},    {0, 4294967295u, State::Unfocused, true},
  };
  // The order matters: the starting count goes in first, then the window gets its state, and only
  // the last step from c.from to c.to is judged.
  for (const auto& c : cases) {
    set_unread_from_page(c.from);
    ASSERT_TRUE(main_->show());
    ASSERT_TRUE(main_->set_focus());
    if (c.state == State::Unfocused) {
      // Behind another program's window: visible, not focused.
      ASSERT_TRUE(main_->minimize());
      ASSERT_TRUE(main_->unminimize());
    } else if (c.state == State::Hidden) {
      hide_window();
    }
    // Takes back a request left over from the setup. The second case starts at 5 while the first
    // ended at 1 with the window visible and unfocused, and that rise may itself ask for
    // attention.
    ASSERT_TRUE(main_->request_user_attention(std::nullopt));
    set_unread_from_page(c.to);
    if (c.asks)
      EXPECT_EQ(main_->attention(), shell::AttentionKind::Informational) << c.from << "->" << c.to;
    else
      EXPECT_EQ(main_->attention(), std::nullopt) << c.from << "->" << c.to;
  }
}

TEST_F(MainTray, BlinksWhileUnreadAndRestsOnTheThemeAtZero) {
  start();
  client_.count_signal(icon()->bus_name(), "/StatusNotifierItem", "org.kde.StatusNotifierItem",
                       "NewIcon");
  const auto colour = argb_of(TrayIconVariant::Colour);
  const auto white = argb_of(TrayIconVariant::White);
  const auto black = argb_of(TrayIconVariant::Black);
  // Pumps while it waits, since the blink thread leaves the change of image to the main thread;
  // without that the pixmap would stay as it is.
  auto shows = [&](const std::vector<std::uint8_t>& image) {
    return eventually([&] { return pixmap() == image; }, [&] { pump(); });
  };
  // Colour, white and colour again take three changes of image, hence at least three signals
  // below. More may come, as the blinking goes on while the test waits.
  set_unread_from_page(2);
  EXPECT_TRUE(shows(colour));
  EXPECT_TRUE(shows(white));
  EXPECT_TRUE(shows(colour));
  // The image changes first; each change's signal reaches the panel after it.
  EXPECT_TRUE(eventually([&] { return client_.signals() >= 3; }, [&] { pump(); }));
  set_unread_from_page(0);
  EXPECT_TRUE(shows(white));
  // At rest the theme's change shows by the next tick.
  probe_->scheme = ColourScheme::Light;
  EXPECT_TRUE(shows(black));
}

}  // namespace
}  // namespace kestu::tray

namespace kestu::tray {
namespace {

TEST_F(MainTray, WithoutABusTheIconLivesOnShownNowhere) {
  start();
  TrayIconSettings settings;
  settings.id = "sem-barramento";
  settings.tooltip = "Kestu";
  settings.icon = tray_image(TrayIconVariant::White);
  // An address nobody listens on. Building must succeed all the same: the icon keeps its tooltip,
  // accepts images and is found by its id, just not shown on a bus.
  auto built = build_tray_icon(app(), std::move(settings), "unix:path=/nonexistent/bus");
  ASSERT_TRUE(built.ok()) << built.error();
  auto lone = *built;
  EXPECT_FALSE(lone->on_bus());
  EXPECT_EQ(lone->bus_name(), "");
  EXPECT_TRUE(lone->set_tooltip("Kestu · 2 mensagens novas"));
  EXPECT_EQ(lone->tooltip(), "Kestu · 2 mensagens novas");
  EXPECT_TRUE(lone->set_icon(tray_image(TrayIconVariant::Colour)));
  EXPECT_EQ(find_tray_icon(app(), "sem-barramento"), lone);
}

TEST_F(MainTray, BadMenusAndIconsAreRefused) {
  start();
  EXPECT_FALSE(make_menu_item("", "Abrir", true).ok());
  EXPECT_FALSE(make_menu_item("abrir", "", true).ok());
  // Two entries with the same id are refused, since a click on the menu could not be told apart by
  // id.
  EXPECT_FALSE(make_menu({{"abrir", "Abrir", true}, {"abrir", "Sair", true}}).ok());
  TrayIconSettings again;
  again.id = kMainTrayId;
  EXPECT_FALSE(build_tray_icon(app(), std::move(again)).ok());  // "principal" exists
  EXPECT_FALSE(build_tray_icon(app(), TrayIconSettings{}).ok());
  // Three bytes cannot fill the stated size: 64 x 64 pixels of four bytes need 16384.
  EXPECT_FALSE(icon()->set_icon(shell::IconImage{{1, 2, 3}, 64, 64}).ok());
}

}  // namespace
}  // namespace kestu::tray

namespace kestu::tray {
namespace {

// Three ticks, with phase() turning at each: true (colour due), false (the theme's image), true
// (colour again). The first finds no icon, the second has nothing to do, and the third must make
// up for what the first could not.
TEST_F(MainTray, BlinkLoopTriesAgainOnceTheIconIsBack) {
  start();
  BlinkLoop loop(app(), TrayIconVariant::White);
  UNREAD.store(1);
  remove_tray_icons(app());
  loop.tick();  // the colour image is due, but there is no icon to show it
  EXPECT_TRUE(loop.phase());
  // shown() tells what was set, not what was due. Were Colour recorded here, the third tick would
  // take it as already shown and skip it.
  EXPECT_EQ(loop.shown(), TrayIconVariant::White);
  auto menu = host::build_tray_menu();
  ASSERT_TRUE(menu.ok());
  ASSERT_TRUE(host::build_main_tray_icon(app(), std::move(menu).value()).ok());
  loop.tick();  // the theme's turn: already shown, nothing to change
  EXPECT_FALSE(loop.phase());
  // The change itself is made on the main thread, which this test turns.
  auto ticking = std::async(std::launch::async, [&] { loop.tick(); });
  // tick() waits for the main thread to make the change, so it runs on another thread while this
  // one pumps. Called directly, it would wait for a thread that is itself waiting.
  EXPECT_TRUE(eventually(
      [&] { return ticking.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
      [&] { pump(); }));
  EXPECT_EQ(loop.shown(), TrayIconVariant::Colour);
}

// The tray icon as the setup hook builds it, without the program's own blink
// thread: the loop under test is the only one that changes the image.
class BlinkLoopAlone : public MainTray {
 protected:
  // Builds the menu and the icon in a setup hook of its own, runs the app once and returns with
  // the test's thread as the main thread.
  void start_without_blinking() {
    builder_.set_setup([](shell::App& app) -> Status {
      auto menu = KESTU_TRY(host::build_tray_menu());
      KESTU_TRY(host::build_main_tray_icon(app, std::move(menu)));
      return {};
    });
    auto backend = std::make_unique<shell::test::TestBackend>();
    // The plain pointer is taken before the backend is moved into the runner; pump() needs it
    // afterwards.
    backend_ = backend.get();
    auto runner = builder_.build(host::testing::host_context(), std::move(backend),
                                 {"/usr/bin/kestu"});
    ASSERT_TRUE(runner.ok()) << runner.error();
    runner_ = std::move(runner).value();
    auto app = runner_->app();
    // Queued before run(), so that the loop ends by itself with code 0 and control comes back here
    // with the icon built.
    app.run_on_main([app] { app.exit(0); });
    ASSERT_EQ(runner_->run(), 0);
    ASSERT_NE(icon(), nullptr);
  }
};

TEST_F(BlinkLoopAlone, RecordsOnlyTheImagesReallySet) {
  start_without_blinking();
  BlinkLoop loop(app(), TrayIconVariant::White);
  ASSERT_EQ(pixmap(), argb_of(TrayIconVariant::White));
  UNREAD.store(1);
  // The main thread stays busy past the tick's wait (this test turns it only
  // afterwards): the colour image is queued, and the tick gives up on it.
  loop.tick();
  EXPECT_TRUE(loop.phase());
  EXPECT_EQ(loop.shown(), TrayIconVariant::White);
  // The count drops to zero, then the main thread turns again.
  UNREAD.store(0);
  pump();
  // Whatever became of the late change, record and pixmap must agree. A colour image put up
  // without being recorded would let the next tick believe white was already shown and leave the
  // colour there.
  EXPECT_EQ(pixmap(), argb_of(loop.shown()));
  loop.tick();
  // Carries out a change the tick may have queued, before the final state is judged.
  pump();
  EXPECT_EQ(loop.shown(), TrayIconVariant::White);
  EXPECT_EQ(pixmap(), argb_of(TrayIconVariant::White));  // no colour image left up
}

}  // namespace
}  // namespace kestu::tray
