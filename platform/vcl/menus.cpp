/*
 * Keeps a tree of menu items and turns it into a GTK menu when it pops up. A parent item owns its
 * children: Insert links both directions, Remove and Delete unlink without freeing, and Clear
 * frees. Popup runs OnPopup, builds fresh widgets from the tree and shows them; a chosen entry
 * comes back through its "activate" signal to Click on the item it was built from.
 */
#include "vcl/menus.h"

#include <algorithm>

#include "rtl/unicode.h"
#include "vcl/forms.h"
#include "vcl/gtkhost.h"

VM_IMPLEMENT_CLASS(EMenuError)
VM_IMPLEMENT_CLASS(TMenuItem)
VM_IMPLEMENT_CLASS(TPopupMenu)

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}

TMenuItem::~TMenuItem() {
  Clear();
  // Leaving the parent's list keeps it from holding a pointer to a freed item.
  if (FParent) FParent->Remove(this);
}

TMenuItem* TMenuItem::Items(Integer Index) const {
  if (Index < 0 || Index >= Count()) throw EMenuError(u"Menu index out of range");
  return FItems[size_t(Index)];
}

void TMenuItem::Add(TMenuItem* Item) { Insert(Count(), Item); }

void TMenuItem::Insert(Integer Index, TMenuItem* Item) {
  if (!Item) return;
  if (Item->FParent) throw EMenuError(u"Menu inserted twice");
  if (Index < 0 || Index > Count()) throw EMenuError(u"Menu index out of range");
  FItems.insert(FItems.begin() + Index, Item);
  Item->FParent = this;
}

void TMenuItem::Remove(TMenuItem* Item) {
  const Integer I = IndexOf(Item);
  if (I < 0) throw EMenuError(u"Sub-menu is not in menu");
  Delete(I);
}

void TMenuItem::Delete(Integer Index) {
  TMenuItem* Item = Items(Index);
  FItems.erase(FItems.begin() + Index);
  Item->FParent = nullptr;
}

void TMenuItem::Clear() {
  // The items a menu holds are freed with it (as the platform's menu does).
  while (!FItems.empty()) {
    TMenuItem* I = FItems.back();
    FItems.pop_back();
    // With the parent cleared first, the destructor does not call Remove on a list that no longer
    // holds the item, which would throw.
    I->FParent = nullptr;
    delete I;
  }
}

Integer TMenuItem::IndexOf(TMenuItem* Item) const {
  auto It = std::find(FItems.begin(), FItems.end(), Item);
  return It == FItems.end() ? -1 : Integer(It - FItems.begin());
}

void TMenuItem::Click() {
  if (FEnabled && OnClick) OnClick(this);
}

TPopupMenu::TPopupMenu(TComponent* AOwner) : TComponent(AOwner), FItems(new TMenuItem(nullptr)) {}

TPopupMenu::~TPopupMenu() { delete FItems; }

namespace {
GtkWidget* BuildMenu(TMenuItem* Root) {
  GtkWidget* M = gtk_menu_new();
  for (Integer I = 0; I < Root->Count(); ++I) {
    TMenuItem* It = Root->Items(I);
    if (!It->Visible()) continue;
    GtkWidget* W;
    if (It->IsLine()) {
      W = gtk_separator_menu_item_new();
    } else {
      std::string Label = StringToUTF8(It->Caption());
      // "&" marks the accelerator letter; GTK writes it "_".
      std::string G;
      for (size_t K = 0; K < Label.size(); ++K) {
        // "&Save" becomes "_Save", "A&&B" becomes "A&B" and "a_b" becomes "a__b", which GTK shows
        // as a plain underscore.
        if (Label[K] == '&' && K + 1 < Label.size() && Label[K + 1] == '&') G += '&', ++K;
        else if (Label[K] == '&') G += '_';
        else if (Label[K] == '_') G += "__";
        else G += Label[K];
      }
      W = It->Checked() ? gtk_check_menu_item_new_with_mnemonic(G.c_str()) : gtk_menu_item_new_with_mnemonic(G.c_str());
      // Comes before "activate" is connected: switching the check on emits that signal, and Click
      // would run while the menu is being built.
      if (It->Checked()) gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(W), TRUE);
      gtk_widget_set_sensitive(W, It->Enabled());
      if (It->Count() > 0)
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(W), BuildMenu(It));
      else
        g_signal_connect(W, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer D) {
                           auto* Item = static_cast<TMenuItem*>(D);
                           GuardedCall(Item, [&] { Item->Click(); });
                         }),
                         It);
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(M), W);
  }
  gtk_widget_show_all(M);
  return M;
}
}  // namespace

void TPopupMenu::Popup(Integer X, Integer Y) {
  FPopupPoint = {X, Y};
  // The point is stored and the handler run before anything is built, so OnPopup can still change
  // the items shown; it runs without a display too.
  if (OnPopup) OnPopup(this);
  if (!DisplayOpen() || FItems->Count() == 0) return;
  GtkWidget* M = BuildMenu(FItems);
  // The menu lives until it is dismissed; its items point at ours only meanwhile.
  g_signal_connect(M, "deactivate", G_CALLBACK(+[](GtkMenuShell* S, gpointer) {
                     // The widgets are destroyed from the idle loop because GTK is still using the
                     // menu here, and a chosen item's "activate" follows "deactivate".
                     g_idle_add([](gpointer W) -> gboolean {
                       gtk_widget_destroy(GTK_WIDGET(W));
                       return G_SOURCE_REMOVE;
                     }, S);
                   }),
                   nullptr);
  GdkWindow* Root = gdk_get_default_root_window();
  GdkRectangle R{X, Y, 1, 1};
  gtk_menu_popup_at_rect(GTK_MENU(M), Root, &R, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, nullptr);
}
