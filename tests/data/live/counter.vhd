-- A counter for live runs on GHDL: a clock, a counter, an integer and a
-- real (which GHDL's VPI does not show).
library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;

entity tb is
end entity;

architecture sim of tb is
    signal clk : std_logic := '0';
    signal rst : std_logic := '1';
    signal count : unsigned(7 downto 0) := (others => 'U');
    signal cycles : integer := 0;
    signal level : real := 0.0;
begin
    clk <= not clk after 5 ns when now < 300 ns else clk;
    rst <= '0' after 23 ns;

    process (clk)
    begin
        if rising_edge(clk) then
            if rst = '1' then
                count <= (others => '0');
            else
                count <= count + 1;
                cycles <= cycles + 1;
                level <= level + 0.25;
            end if;
        end if;
    end process;
end architecture;
