-- Wide datapaths: a pipeline of 128-, 256- and 512-bit stages that rotate,
-- add and mix their inputs every cycle, so most bits change often.
-- Run length: the generic CYCLES.
library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;

entity wide_stage is
    generic (W : positive := 128; K : std_logic_vector(31 downto 0) := x"9e3779b9");
    port (clk : in std_logic; din : in std_logic_vector(W - 1 downto 0);
          dout : out std_logic_vector(W - 1 downto 0); acc : out std_logic_vector(W - 1 downto 0));
end entity;

architecture rtl of wide_stage is
    signal sum : unsigned(W - 1 downto 0) := (others => '0');
    function key return std_logic_vector is
        variable v : std_logic_vector(W - 1 downto 0);
    begin
        for i in 0 to W / 32 - 1 loop
            v(32 * i + 31 downto 32 * i) := K;
        end loop;
        return v;
    end function;
begin
    acc <= std_logic_vector(sum);
    process (clk)
        variable d : std_logic_vector(W - 1 downto 0);
    begin
        if rising_edge(clk) then
            d := din;
            dout <= (d(W - 14 downto 0) & d(W - 1 downto W - 13))
                    xor std_logic_vector(shift_right(unsigned(d), 5)) xor key;
            sum <= sum + unsigned(d(W / 2 - 1 downto 0) & d(W - 1 downto W / 2));
        end if;
    end process;
end architecture;

library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;

entity wide is
    generic (CYCLES : natural := 1000);
end entity;

architecture sim of wide is
    signal clk : std_logic := '0';
    signal seed128 : unsigned(127 downto 0) := x"0123456789abcdeffedcba9876543210";
    signal a1, a2, s1, s2 : std_logic_vector(127 downto 0) := (others => '0');
    signal b1, b2, t1, t2 : std_logic_vector(255 downto 0) := (others => '0');
    signal c1, c2, u1, u2, c1m : std_logic_vector(511 downto 0) := (others => '0');
    signal mixed : std_logic_vector(511 downto 0) := (others => '0');
    signal sel : std_logic_vector(15 downto 0) := x"0001";
begin
    sa1 : entity work.wide_stage generic map (128, x"9e3779b9") port map (clk, std_logic_vector(seed128), a1, s1);
    sa2 : entity work.wide_stage generic map (128, x"7f4a7c15") port map (clk, a1, a2, s2);
    sb1 : entity work.wide_stage generic map (256, x"bf58476d") port map (clk, a2 & a1, b1, t1);
    sb2 : entity work.wide_stage generic map (256, x"94d049bb") port map (clk, b1, b2, t2);
    sc1 : entity work.wide_stage generic map (512, x"1ce4e5b9") port map (clk, b2 & b1, c1, u1);
    c1m <= c1 xor mixed;
    sc2 : entity work.wide_stage generic map (512, x"133d5e4f") port map (clk, c1m, c2, u2);

    process
    begin
        for i in 1 to CYCLES loop
            wait for 5 ns;
            clk <= '1';
            wait for 5 ns;
            clk <= '0';
        end loop;
        wait;
    end process;

    process (clk)
    begin
        if rising_edge(clk) then
            seed128 <= seed128 + (x"00000000000000010000000000000001");
            sel <= sel(14 downto 0) & (sel(15) xor sel(13) xor sel(12) xor sel(10));
            if sel(0) = '1' then
                mixed <= u2;
            else
                mixed <= mixed(510 downto 0) & mixed(511);
            end if;
        end if;
    end process;
end architecture;
