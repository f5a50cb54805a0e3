-- A round-robin arbiter under random requests; the generic SEED picks the
-- requests after the first 40 cycles, so runs with different seeds agree
-- until then.
library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;
use ieee.math_real.all;

entity arbiter_tb is
    generic (SEED : positive := 1);
end entity;

architecture sim of arbiter_tb is
    type state_t is (IDLE, GRANTING, HOLD);
    type stats_t is record
        grants : natural;
        busy   : std_logic;
    end record;
    signal clk   : std_logic := '0';
    signal req   : std_logic_vector(3 downto 0) := (others => '0');
    signal grant : std_logic_vector(3 downto 0) := (others => '0');
    signal state : state_t := IDLE;
    signal stats : stats_t := (grants => 0, busy => '0');
    signal done  : boolean := false;
begin
    clk <= not clk after 5 ns when not done;

    arbitrate : process (clk)
        variable last : natural range 0 to 3 := 0;
        variable k : natural range 0 to 3;
    begin
        if rising_edge(clk) then
            grant <= (others => '0');
            state <= IDLE;
            for i in 1 to 4 loop
                k := (last + i) mod 4;
                if req(k) = '1' then
                    grant(k) <= '1';
                    state <= GRANTING;
                    last := k;
                    stats.grants <= stats.grants + 1;
                    exit;
                end if;
            end loop;
            stats.busy <= req(0) or req(1) or req(2) or req(3);
        end if;
    end process;

    stimulus : process
        variable s1 : positive := SEED;
        variable s2 : positive := 7;
        variable r : real;
    begin
        for cycle in 0 to 39 loop
            wait until falling_edge(clk);
            req <= std_logic_vector(to_unsigned(cycle mod 16, 4));
        end loop;
        for cycle in 0 to 59 loop
            wait until falling_edge(clk);
            uniform(s1, s2, r);
            req <= std_logic_vector(to_unsigned(integer(floor(r * 16.0)), 4));
        end loop;
        done <= true;
        wait;
    end process;
end architecture;
