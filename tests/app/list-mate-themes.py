# Prints the screen-saver themes that mate-screensaver offers, one "ID<TAB>NAME" a line, read as
# mate-screensaver and its preferences read them: the menu mate-screensavers.menu through
# libmate-menu (the entries GLib can load, whose program exists).
import gi

gi.require_version("MateMenu", "2.0")
from gi.repository import MateMenu  # noqa: E402

tree = MateMenu.Tree.new("mate-screensavers.menu", MateMenu.TreeFlags.NONE)
tree.load_sync()
items = tree.get_root_directory().iter()
while True:
    kind = items.next()
    if kind == MateMenu.TreeItemType.INVALID:
        break
    if kind == MateMenu.TreeItemType.ENTRY:
        entry = items.get_entry()
        print(entry.get_desktop_file_id() + "\t" + entry.get_app_info().get_name())
