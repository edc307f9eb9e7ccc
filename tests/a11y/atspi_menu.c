// SPDX-License-Identifier: GPL-3.0-or-later
/* Reads a pop-up menu of the program as an assistive program does: waits for the focus to land on a menu item and
 * prints the names of that menu's items, one a line. Prints "ready" once it listens; gives up after 60 s.
 * Usage: atspi_menu PID */

#include <atspi/atspi.h>
#include <stdio.h>
#include <stdlib.h>

#include "atspi_start.h"

static guint Pid = 0;
static int Found = 0;
static GMainLoop* Loop = NULL;

static void on_focus(AtspiEvent* event, void* data)
{
    (void)data;
    if (Found || !event->source || !event->detail1) {
        return;
    }
    AtspiAccessible* item = event->source;
    if (atspi_accessible_get_role(item, NULL) != ATSPI_ROLE_MENU_ITEM) {
        return;
    }
    AtspiAccessible* app = atspi_accessible_get_application(item, NULL);
    const int ours = app && atspi_accessible_get_process_id(app, NULL) == Pid;
    if (app) {
        g_object_unref(app);
    }
    AtspiAccessible* menu = ours ? atspi_accessible_get_parent(item, NULL) : NULL;
    if (!menu) {
        return;
    }
    int count = atspi_accessible_get_child_count(menu, NULL);
    for (int i = 0; i < count; i++) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(menu, i, NULL);
        if (!child) {
            continue;
        }
        gchar* name = atspi_accessible_get_name(child, NULL);
        if (name && *name) {
            printf("%s\n", name);
        }
        g_free(name);
        g_object_unref(child);
    }
    fflush(stdout);
    g_object_unref(menu);
    Found = 1;
    g_main_loop_quit(Loop);
}

static gboolean give_up(gpointer data)
{
    (void)data;
    g_main_loop_quit(Loop);
    return G_SOURCE_REMOVE;
}

int main(int argc, char** argv)
{
    const int pid = pid_argument_on_bus(argc, argv);
    if (pid < 0) {
        return 2;
    }
    Pid = (guint)pid;
    Loop = g_main_loop_new(NULL, FALSE);
    AtspiEventListener* listener = atspi_event_listener_new(on_focus, NULL, NULL);
    atspi_event_listener_register(listener, "object:state-changed:focused", NULL);
    printf("ready\n");
    fflush(stdout);
    g_timeout_add_seconds(60, give_up, NULL);
    g_main_loop_run(Loop);
    atspi_event_listener_deregister(listener, "object:state-changed:focused", NULL);
    g_object_unref(listener);
    g_main_loop_unref(Loop);
    atspi_exit();
    return Found ? 0 : 1;
}
