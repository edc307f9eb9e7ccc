// SPDX-License-Identifier: GPL-3.0-or-later
/* Drives the running program through the AT-SPI bridge as an assistive program would: finds its window and
 * controls by name and role, sprays, starts and stops the stopwatch, reads the results, and presses "Ende".
 * Usage: atspi_drive PID. Prints one line per check; exit status 1 if any check failed. */

#include <atspi/atspi.h>
#include <regex.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "atspi_start.h"

static int Failures = 0;

static void check(int ok, const char* what, const char* detail)
{
    printf("%s %s%s%s\n", ok ? "ok:  " : "FAIL:", what, detail ? ": " : "", detail ? detail : "");
    fflush(stdout);
    if (!ok) {
        Failures++;
    }
}

static int has_state(AtspiAccessible* node, AtspiStateType state)
{
    AtspiStateSet* set = atspi_accessible_get_state_set(node);
    int result = set && atspi_state_set_contains(set, state);
    if (set) {
        g_object_unref(set);
    }
    return result;
}

/* Depth-first search for a node with this name and role; with `showing`, only nodes on the screen. */
static AtspiAccessible* find(AtspiAccessible* node, const char* name, AtspiRole role, int showing)
{
    gchar* node_name = atspi_accessible_get_name(node, NULL);
    int match = node_name && strcmp(node_name, name) == 0 && atspi_accessible_get_role(node, NULL) == role &&
                (!showing || has_state(node, ATSPI_STATE_SHOWING));
    g_free(node_name);
    if (match) {
        return g_object_ref(node);
    }
    int count = atspi_accessible_get_child_count(node, NULL);
    for (int i = 0; i < count; i++) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(node, i, NULL);
        if (!child) {
            continue;
        }
        AtspiAccessible* found = find(child, name, role, showing);
        g_object_unref(child);
        if (found) {
            return found;
        }
    }
    return NULL;
}

/* How long any wait may last: the machine may be busy, so every wait polls with a generous limit. */
#define PATIENCE 60

/* Polls (at most `seconds`) for a node; the bridge's tree follows the window a moment later. */
static AtspiAccessible* wait_for(AtspiAccessible* root, const char* name, AtspiRole role, int showing, double seconds)
{
    for (double waited = 0; waited <= seconds; waited += 0.1) {
        AtspiAccessible* found = find(root, name, role, showing);
        if (found) {
            return found;
        }
        usleep(100000);
    }
    return NULL;
}

static AtspiAccessible* find_window(int pid, double seconds)
{
    AtspiAccessible* desktop = atspi_get_desktop(0);
    for (double waited = 0; waited <= seconds; waited += 0.1) {
        int apps = atspi_accessible_get_child_count(desktop, NULL);
        for (int i = 0; i < apps; i++) {
            AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, NULL);
            if (!app) {
                continue;
            }
            if ((int)atspi_accessible_get_process_id(app, NULL) == pid) {
                int windows = atspi_accessible_get_child_count(app, NULL);
                for (int w = 0; w < windows; w++) {
                    AtspiAccessible* window = atspi_accessible_get_child_at_index(app, w, NULL);
                    if (window && atspi_accessible_get_role(window, NULL) == ATSPI_ROLE_FRAME) {
                        g_object_unref(app);
                        return window;
                    }
                    if (window) {
                        g_object_unref(window);
                    }
                }
            }
            g_object_unref(app);
        }
        usleep(100000);
    }
    /* Name what is there, to tell a missing bridge from a wrong process. */
    int apps = atspi_accessible_get_child_count(desktop, NULL);
    for (int i = 0; i < apps; i++) {
        AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, NULL);
        gchar* name = app ? atspi_accessible_get_name(app, NULL) : NULL;
        AtspiAccessible* first = app ? atspi_accessible_get_child_at_index(app, 0, NULL) : NULL;
        printf("      on the bus: \"%s\" (process %u, %d windows, the first a %s)\n", name ? name : "?",
               app ? atspi_accessible_get_process_id(app, NULL) : 0,
               app ? atspi_accessible_get_child_count(app, NULL) : 0,
               first ? atspi_accessible_get_role_name(first, NULL) : "-");
        g_free(name);
        if (app) {
            g_object_unref(app);
        }
    }
    return NULL;
}

static int press(AtspiAccessible* node, const char* what)
{
    AtspiAction* action = atspi_accessible_get_action_iface(node);
    int done = 0;
    if (action) {
        int n = atspi_action_get_n_actions(action, NULL);
        for (int i = 0; i < n && !done; i++) {
            gchar* name = atspi_action_get_action_name(action, i, NULL);
            if (name && strcmp(name, "Press") == 0) {
                done = atspi_action_do_action(action, i, NULL);
            }
            g_free(name);
        }
        g_object_unref(action);
    }
    check(done, what, NULL);
    return done;
}

static gchar* text_of(AtspiAccessible* node)
{
    AtspiText* text = atspi_accessible_get_text_iface(node);
    if (!text) {
        return g_strdup("(no text interface)");
    }
    gchar* content = atspi_text_get_text(text, 0, -1, NULL);
    g_object_unref(text);
    return content ? content : g_strdup("");
}

static double value_of(AtspiAccessible* node)
{
    AtspiValue* value = atspi_accessible_get_value_iface(node);
    if (!value) {
        return -1;
    }
    double current = atspi_value_get_current_value(value, NULL);
    g_object_unref(value);
    return current;
}

/* Polls (at most `seconds`) until the node's value is `wanted`. */
static double wait_value(AtspiAccessible* node, double wanted, double seconds)
{
    double current = value_of(node);
    for (double waited = 0; current != wanted && waited <= seconds; waited += 0.1) {
        usleep(100000);
        current = value_of(node);
    }
    return current;
}

struct Expected {
    const char* name;
    AtspiRole role;
    const char* role_name;
};

int main(int argc, char** argv)
{
    const int pid = pid_argument_on_bus(argc, argv);
    if (pid < 0) {
        return 2;
    }
    AtspiAccessible* window = find_window(pid, PATIENCE);
    check(window != NULL, "the program's window is on the accessibility bus", NULL);
    if (!window) {
        return 1;
    }
    gchar* title = atspi_accessible_get_name(window, NULL);
    check(title && strstr(title, "Öltröpfchen") != NULL, "window title names the experiment", title);
    g_free(title);

    const struct Expected controls[] = {
        {"Sprühen", ATSPI_ROLE_PUSH_BUTTON, "push button"},
        {"Löschen", ATSPI_ROLE_PUSH_BUTTON, "push button"},
        {"Info", ATSPI_ROLE_PUSH_BUTTON, "push button"},
        {"Ende", ATSPI_ROLE_PUSH_BUTTON, "push button"},
        {"Start", ATSPI_ROLE_PUSH_BUTTON, "push button"},
        {"Spannung", ATSPI_ROLE_SLIDER, "slider"},
        {"Spannung ±1 V", ATSPI_ROLE_SPIN_BUTTON, "spin button"},
        {"Spannung in Volt", ATSPI_ROLE_TEXT, "text"},
        {"Simulationsgeschwindigkeit", ATSPI_ROLE_SLIDER, "slider"},
        {"Stoppuhr", ATSPI_ROLE_PROGRESS_BAR, "progress bar"},
        {"ohne Linien", ATSPI_ROLE_RADIO_BUTTON, "radio button"},
        {"mit Linien", ATSPI_ROLE_RADIO_BUTTON, "radio button"},
        {"Blickfeld", ATSPI_ROLE_IMAGE, "image"},
        {"Versuchsaufbau", ATSPI_ROLE_IMAGE, "image"},
        {"Fallzeit", ATSPI_ROLE_TEXT, "text"},
        {"Schwebespannung", ATSPI_ROLE_TEXT, "text"},
    };
    for (size_t i = 0; i < sizeof controls / sizeof controls[0]; i++) {
        AtspiAccessible* node = find(window, controls[i].name, controls[i].role, 0);
        char what[160];
        snprintf(what, sizeof what, "\"%s\" is a %s", controls[i].name, controls[i].role_name);
        /* The role's name as this AT-SPI spells it: 2.56 calls the push button "button". */
        gchar* role_name = node ? atspi_accessible_get_role_name(node, NULL) : NULL;
        gchar* expected_name = atspi_role_get_name(controls[i].role);
        check(node != NULL && role_name && expected_name && strcmp(role_name, expected_name) == 0, what, role_name);
        g_free(expected_name);
        g_free(role_name);
        if (node) {
            g_object_unref(node);
        }
    }

    AtspiAccessible* volts = find(window, "Spannung in Volt", ATSPI_ROLE_TEXT, 1);
    AtspiAccessible* slider = find(window, "Spannung", ATSPI_ROLE_SLIDER, 1);
    if (!volts || !slider) {
        check(0, "voltage display and slider are showing", NULL);
        return 1;
    }
    gchar* shown = text_of(volts);
    check(strcmp(shown, "95") == 0, "voltage display reads 95", shown);
    g_free(shown);
    /* The slider reads in volts, not as its position (405), which runs the other way. */
    double position = value_of(slider);
    check(position == 95, "voltage slider reads 95 V", NULL);

    AtspiAccessible* spray = wait_for(window, "Sprühen", ATSPI_ROLE_PUSH_BUTTON, 1, PATIENCE);
    if (!spray || !press(spray, "pressed \"Sprühen\"")) {
        return 1;
    }
    /* "Start" becomes pressable once drops are in the field. */
    AtspiAccessible* start = wait_for(window, "Start", ATSPI_ROLE_PUSH_BUTTON, 1, PATIENCE);
    int sensitive = 0;
    for (double waited = 0; start && waited <= PATIENCE && !sensitive; waited += 0.1) {
        sensitive = has_state(start, ATSPI_STATE_SENSITIVE);
        if (!sensitive) {
            usleep(100000);
        }
    }
    check(sensitive, "\"Start\" is enabled after the spray", NULL);
    if (!sensitive || !press(start, "pressed \"Start\"")) {
        return 1;
    }
    position = wait_value(slider, 0, PATIENCE);
    check(position == 0, "voltage slider reads 0 V after \"Start\"", NULL);
    AtspiAccessible* dial = find(window, "Stoppuhr", ATSPI_ROLE_PROGRESS_BAR, 1);
    int turned = 0;
    for (double waited = 0; dial && waited <= PATIENCE && !turned; waited += 0.1) {
        turned = value_of(dial) > 0;
        if (!turned) {
            usleep(100000);
        }
    }
    check(turned, "the stopwatch dial has turned", NULL);

    AtspiAccessible* stop = wait_for(window, "Stopp", ATSPI_ROLE_PUSH_BUTTON, 1, PATIENCE);
    check(stop != NULL, "\"Stopp\" is showing while the watch runs", NULL);
    if (!stop || !press(stop, "pressed \"Stopp\"")) {
        return 1;
    }
    AtspiAccessible* time = wait_for(window, "Fallzeit", ATSPI_ROLE_TEXT, 1, PATIENCE);
    AtspiAccessible* floating = wait_for(window, "Schwebespannung", ATSPI_ROLE_TEXT, 1, PATIENCE);
    check(time != NULL && floating != NULL, "fall time and floating voltage are showing", NULL);
    if (!time || !floating) {
        return 1;
    }
    regex_t format;
    regcomp(&format, "^[0-9]+[.,][0-9]{2}s$", REG_EXTENDED | REG_NOSUB);
    gchar* fall = text_of(time);
    check(regexec(&format, fall, 0, NULL, 0) == 0, "\"Fallzeit\" reads a time in seconds", fall);
    g_free(fall);
    regfree(&format);
    gchar* volt_text = text_of(floating);
    check(strcmp(volt_text, "95 V") == 0, "\"Schwebespannung\" reads 95 V", volt_text);
    g_free(volt_text);
    check(wait_for(window, "Reset", ATSPI_ROLE_PUSH_BUTTON, 1, PATIENCE) != NULL,
          "\"Reset\" is showing after \"Stopp\"", NULL);

    AtspiAccessible* end = find(window, "Ende", ATSPI_ROLE_PUSH_BUTTON, 1);
    if (end) {
        press(end, "pressed \"Ende\"");
    } else {
        check(0, "\"Ende\" is showing", NULL);
    }
    return Failures > 0 ? 1 : 0;
}
