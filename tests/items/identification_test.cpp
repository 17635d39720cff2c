/*
 * Checks how the player names unidentified kinds, how the discoveries list is built and how long
 * lists are paged. Commands run on typed keys; when the keys run out at a prompt, the call stops
 * there and the test reads the message line or the list window as it stood. The fixture pins the
 * disguises used in the expected texts and resets the list display around each test, so that a
 * page left waiting does not leak into the next one.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "core/game_state.h"
#include "core/item_tables.h"
#include "core/text.h"
#include "display/key_input.h"
#include "display/message_line.h"
#include "items/item_names.h"
#include "items/pack.h"
#include "items/item_test_support.h"
#include "support/game_fixture.h"

namespace {

class identification_test : public game_fixture {
protected:
    void SetUp() override {
        game_fixture::SetUp();
        reset_list_display();
        // Disguises are normally dealt at random, so these are fixed by hand: the expected names
        // below spell them out.
        game.potion_colours[P_HEALING] = colour_names[0];  // amber
        game.stick_types[WS_LIGHT] = WAND_TYPE;
        game.stick_materials[WS_LIGHT] = metal_names[8];  // iron
    }
    void TearDown() override {
        reset_list_display();
        game_fixture::TearDown();
    }
    // Trimmed because a window row is padded with blanks, which the expected lines leave out.
    std::string overlay(int line) const { return trimmed(terminal.overlay_row(line)); }
};

TEST_F(identification_test, calling_keeps_the_current_name_on_an_empty_answer) {
    add_to_pack(make_item(POTION, P_HEALING), true);
    // The letter picks the item, the space passes the message with the old name, and the bare
    // newline is the empty answer.
    run_with_keys("a \n", call_command);
    // The kind had no guess, so its colour is taken as the name in use and stored as the guess.
    // That is why the item's name then shows amber twice.
    EXPECT_STREQ(game.potion_guesses[P_HEALING], "amber");
    EXPECT_EQ(message_line(), "What do you want to call it? amber");
    EXPECT_STREQ(item_name(pack_item(0), false), "A potion called amber(amber)");
}

TEST_F(identification_test, calling_again_starts_from_the_first_guess) {
    add_to_pack(make_item(POTION, P_HEALING), true);
    run_with_keys("a fizzy\n", call_command);
    EXPECT_STREQ(game.potion_guesses[P_HEALING], "fizzy");
    // Without this the old text would still hold the line and the next message would wait for a
    // key that the test does not supply.
    reset_message_line();
    run_with_keys("a \n", call_command);
    EXPECT_STREQ(game.potion_guesses[P_HEALING], "fizzy");
    EXPECT_EQ(message_line(), "What do you want to call it? fizzy");
    reset_message_line();
    // Escape throws away what was typed, so "bubbly" does not replace the earlier guess.
    run_with_keys("a bubbly\x1b", call_command);
    EXPECT_STREQ(game.potion_guesses[P_HEALING], "fizzy");
}

TEST_F(identification_test, a_typed_name_after_use_becomes_the_guess) {
    game.askme = true;
    run_with_keys("murky\n", [] { offer_name(false, game.potion_guesses[P_POISON]); });
    EXPECT_STREQ(game.potion_guesses[P_POISON], "murky");
}

TEST_F(identification_test, calling_shows_the_old_name_first) {
    add_to_pack(make_item(POTION, P_HEALING), true);
    copy_text(game.potion_guesses[P_HEALING], "fizzy", NAME_SIZE);
    // The keys run out at the --More--, which leaves the first message on the line to be read.
    run_with_keys("a", call_command);
    EXPECT_EQ(message_line(), "Was called \"fizzy\"--More--");
}

TEST_F(identification_test, calling_refuses_known_kinds_and_plain_items) {
    add_to_pack(make_item(POTION, P_HEALING), true);
    add_to_pack(make_item(FOOD, F_RATION), true);
    game.potion_known[P_HEALING] = true;
    // The pack puts food before potions whatever the order of adding, so the potion is b and the
    // ration a.
    run_with_keys("b", call_command);
    EXPECT_EQ(message_line(), "That has already been identified");
    reset_message_line();
    run_with_keys("a", call_command);
    EXPECT_EQ(message_line(), "You can't call that anything");
}

TEST_F(identification_test, offer_name_clears_the_guess_of_a_kind_now_known) {
    copy_text(game.potion_guesses[P_HEALING], "fizzy", NAME_SIZE);
    // A guess is of no use once the kind is known, so it is emptied without a question.
    offer_name(true, game.potion_guesses[P_HEALING]);
    EXPECT_STREQ(game.potion_guesses[P_HEALING], "");
}

TEST_F(identification_test, offer_name_asks_only_with_askme_and_no_guess) {
    // Three cases in turn: askme off, askme on with a guess already there, and askme on without
    // one. Only the last asks, and an empty answer there leaves the guess empty.
    offer_name(false, game.potion_guesses[P_HEALING]);
    EXPECT_EQ(message_line(), "");
    game.askme = true;
    copy_text(game.potion_guesses[P_HEALING], "fizzy", NAME_SIZE);
    offer_name(false, game.potion_guesses[P_HEALING]);
    EXPECT_EQ(message_line(), "");
    EXPECT_STREQ(game.potion_guesses[P_HEALING], "fizzy");
    game.terse = true;
    run_with_keys("\n", [] { offer_name(false, game.potion_guesses[P_POISON]); });
    EXPECT_EQ(message_line(), "Call it:");
    EXPECT_STREQ(game.potion_guesses[P_POISON], "");
}

TEST_F(identification_test, nothing_discovered_fills_the_window_with_four_notes) {
    run_with_keys("*", discoveries_command);
    EXPECT_EQ(message_line(), "For what type of object do you want a list? (* for all)");
    // A blank row parts the notes, so the four classes stand on rows 0, 2, 4 and 6, and the prompt
    // takes the last row of the screen.
    EXPECT_EQ(overlay(0), "Haven't discovered anything about any potions");
    EXPECT_EQ(overlay(1), "");
    EXPECT_EQ(overlay(2), "Haven't discovered anything about any scrolls");
    EXPECT_EQ(overlay(4), "Haven't discovered anything about any rings");
    EXPECT_EQ(overlay(6), "Haven't discovered anything about any sticks");
    EXPECT_EQ(overlay(23), "--Press space to continue--");
}

TEST_F(identification_test, a_single_discovery_goes_to_the_message_line) {
    game.potion_known[P_HEALING] = true;
    game.rng_seed = 321;
    draw_predictor draws(321);
    // One draw for each potion kind, although a single one is known: the shuffle covers the whole
    // table before unknown kinds are skipped. The bounds rise here and fall in the shuffle test
    // below, yet both must match the generator, since the state depends on the number of draws
    // alone.
    for (int i = 0; i < POTION_KIND_COUNT; ++i) draws.next(i + 1);
    run_with_keys("!", discoveries_command);
    EXPECT_EQ(message_line(), "A potion of healing(amber)");
    EXPECT_EQ(static_cast<uint32_t>(game.rng_seed), draws.state);
}

TEST_F(identification_test, discoveries_visit_the_kinds_in_a_shuffled_order) {
    for (int kind = 0; kind < POTION_KIND_COUNT; ++kind) {
        game.potion_known[kind] = true;
        game.potion_colours[kind] = colour_names[kind];
    }
    game.rng_seed = 777;
    draw_predictor draws(777);
    int order[POTION_KIND_COUNT];
    for (int i = 0; i < POTION_KIND_COUNT; ++i) order[i] = i;
    // Walks from the last place down and swaps each with a place drawn from 0 up to itself. The
    // final step can only swap place 0 with itself, but its draw still advances the generator and
    // has to be counted for the state check at the end.
    for (int p = POTION_KIND_COUNT - 1; p >= 0; --p) std::swap(order[p], order[draws.next(p + 1)]);
    run_with_keys("!", discoveries_command);
    for (int line = 0; line < POTION_KIND_COUNT; ++line) {
        int kind = order[line];
        EXPECT_EQ(overlay(line), std::string("A potion of ") + potion_kind_defaults[kind].name + "(" +
                                     colour_names[kind] + ")")
            << "line " << line;
    }
    EXPECT_EQ(static_cast<uint32_t>(game.rng_seed), draws.state);
}

TEST_F(identification_test, discoveries_show_names_without_bonuses_or_charges) {
    // One kind is known and the other merely guessed at; both count as discovered. The name of the
    // known one carries no charges.
    game.stick_known[WS_LIGHT] = true;
    copy_text(game.stick_guesses[WS_FIRE], "hot", NAME_SIZE);
    game.stick_types[WS_FIRE] = WAND_TYPE;
    game.stick_materials[WS_FIRE] = metal_names[0];
    game.terse = true;
    run_with_keys("/", discoveries_command);
    // No seed is set, so either wand may come first; the two lines are put in alphabetical order
    // before they are compared.
    std::string first = overlay(0), second = overlay(1);
    EXPECT_EQ(first < second ? first + "|" + second : second + "|" + first,
              "A wand called hot(aluminum)|A wand of light(iron)");
    EXPECT_EQ(message_line(), "What type? (* for all)");
}

TEST_F(identification_test, discoveries_refuse_other_keys_and_ask_again) {
    // The keys run out with the refusal still waiting, before the question can be put again.
    run_with_keys("x ", discoveries_command);
    EXPECT_EQ(message_line(), "Please type one of !?=/ (ESCAPE to quit)--More--");
}

TEST_F(identification_test, terse_discoveries_refusal) {
    game.terse = true;
    run_with_keys("x ", discoveries_command);
    EXPECT_EQ(message_line(), "Not a type--More--");
}

TEST_F(identification_test, escape_leaves_discoveries_with_a_clear_line) {
    std::optional<int> status = run_with_keys("\x1b", discoveries_command);
    // An empty status means the command returned: escape leaves the list, not the game.
    EXPECT_FALSE(status.has_value());
    EXPECT_EQ(message_line(), "");
    EXPECT_EQ(overlay(0), "");
}

TEST_F(identification_test, long_lists_turn_pages) {
    std::string lines[30];
    // The single space turns the first page, and the keys then run out at the prompt of the
    // second.
    run_with_keys(" ", [&] {
        for (int i = 0; i < 30; ++i) {
            lines[i] = "line " + std::to_string(i);
            add_line("%s", lines[i].c_str());
        }
        end_line();
    });
    // The first page went at the 24th line; the second waits now.
    EXPECT_EQ(overlay(0), "line 23");
    EXPECT_EQ(overlay(6), "line 29");
    EXPECT_EQ(overlay(7), "");
    EXPECT_EQ(overlay(23), "--Press space to continue--");
}

TEST_F(identification_test, a_line_wider_than_a_narrow_screen_is_cut_not_wrapped) {
    // The terminal is opened again with 70 columns. The 75 characters lose their last five, and
    // the "x" on row 1 shows that those did not run on to a second row.
    terminal.close();
    terminal.open(22, 70);
    std::string wide(75, 'w');
    run_with_keys("", [&] {
        add_line("%s", wide.c_str());
        add_line("%s", "x");
        end_line();
    });
    EXPECT_EQ(overlay(0), std::string(70, 'w'));
    EXPECT_EQ(overlay(1), "x");
}

TEST_F(identification_test, a_full_first_page_waits_before_the_next_line) {
    run_with_keys("", [] {
        for (int i = 0; i < 30; ++i) add_line("%s", std::to_string(i).c_str());
    });
    EXPECT_EQ(overlay(0), "0");
    EXPECT_EQ(overlay(22), "22");
    EXPECT_EQ(overlay(23), "--Press space to continue--");
}

TEST_F(identification_test, step_option_shows_lines_one_message_at_a_time) {
    game.step = true;
    add_to_pack(make_item(FOOD, F_RATION), true);
    // A single line needs no key, so this call can run outside run_with_keys.
    show_inventory(game.player.creature.carried, ANY_CLASS);
    EXPECT_EQ(message_line(), "a) Some food");
    add_to_pack(make_item(WEAPON, W_DAGGER), true);
    reset_message_line();
    // With two items the first line must be read before the second replaces it, so the call stops
    // at its --More--.
    run_with_keys("", [] { show_inventory(game.player.creature.carried, ANY_CLASS); });
    EXPECT_EQ(message_line(), "a) Some food--More--");
}

}  // namespace
