-- Counters, LFSRs, a FIFO, integers and reals: the kinds of signals a
-- testbench dumps. Run length: the generic CYCLES.
library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;

entity fifo is
    generic (W : positive := 32; D : positive := 16);
    port (clk, push, pop : in std_logic; din : in std_logic_vector(W - 1 downto 0);
          dout : out std_logic_vector(W - 1 downto 0); full, empty : out std_logic);
end entity;

architecture rtl of fifo is
    type store is array (0 to D - 1) of std_logic_vector(W - 1 downto 0);
    signal mem : store := (others => (others => '0'));
    signal wr, rd : unsigned(4 downto 0) := (others => '0');
    signal count : integer range 0 to D := 0;
begin
    full <= '1' when count = D else '0';
    empty <= '1' when count = 0 else '0';
    dout <= mem(to_integer(rd(3 downto 0)));
    process (clk)
        variable c : integer range -1 to D + 1;
    begin
        if rising_edge(clk) then
            c := count;
            if push = '1' and count < D then
                mem(to_integer(wr(3 downto 0))) <= din;
                wr <= wr + 1;
                c := c + 1;
            end if;
            if pop = '1' and count > 0 then
                rd <= rd + 1;
                c := c - 1;
            end if;
            count <= c;
        end if;
    end process;
end architecture;

library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;

entity mixed is
    generic (CYCLES : natural := 1000);
end entity;

architecture sim of mixed is
    signal clk : std_logic := '0';
    signal cnt8 : unsigned(7 downto 0) := (others => '0');
    signal cnt32 : unsigned(31 downto 0) := (others => '0');
    signal cnt64 : unsigned(63 downto 0) := (others => '0');
    signal lfsr16 : std_logic_vector(15 downto 0) := x"ace1";
    signal lfsr32 : std_logic_vector(31 downto 0) := x"12345678";
    signal lfsr64 : std_logic_vector(63 downto 0) := x"0123456789abcdef";
    signal fifo_out : std_logic_vector(31 downto 0);
    signal full, empty : std_logic;
    signal phase, wave : real := 0.0;
    signal ticks : integer := 0;
    signal state : std_logic_vector(3 downto 0) := "0000";
begin
    f : entity work.fifo generic map (32, 16)
        port map (clk, lfsr16(0), lfsr16(5), lfsr32, fifo_out, full, empty);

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
        variable p : real;
    begin
        if rising_edge(clk) then
            cnt8 <= cnt8 + 1;
            cnt32 <= cnt32 + 3;
            cnt64 <= cnt64 + x"0000000100000001";
            lfsr16 <= lfsr16(14 downto 0) & (lfsr16(15) xor lfsr16(13) xor lfsr16(12) xor lfsr16(10));
            lfsr32 <= lfsr32(30 downto 0) & (lfsr32(31) xor lfsr32(21) xor lfsr32(1) xor lfsr32(0));
            lfsr64 <= lfsr64(62 downto 0) & (lfsr64(63) xor lfsr64(62) xor lfsr64(60) xor lfsr64(59));
            p := phase + 0.01;
            if p > 6.283 then
                p := 0.0;
            end if;
            phase <= p;
            wave <= p * (6.283 - p);
            if lfsr16(3 downto 0) = "0111" then
                ticks <= ticks + 1;
                state <= lfsr16(7 downto 4) xor "UX01";
            end if;
        end if;
    end process;
end architecture;
