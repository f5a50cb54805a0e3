-- Generates large GHW waveforms for the import benchmark: counters, shift
-- registers, LFSRs, records and a state machine in a number of units, run by
-- GHDL for the time given by --stop-time.
library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;

entity ghw_unit is
  generic (id : natural := 0);
  port (clk : in std_logic);
end entity;

architecture rtl of ghw_unit is
  type state_t is (idle, fetch, decode, execute, writeback);
  type bus_t is record
    valid : std_logic;
    addr  : std_logic_vector(15 downto 0);
    data  : std_logic_vector(31 downto 0);
  end record;
  signal cnt8  : unsigned(7 downto 0) := to_unsigned(id, 8);
  signal cnt32 : unsigned(31 downto 0) := (others => '0');
  signal lfsr  : std_logic_vector(15 downto 0) := std_logic_vector(to_unsigned(16#ACE1# + id, 16));
  signal shift : std_logic_vector(63 downto 0) := (0 => '1', others => '0');
  signal state : state_t := idle;
  signal count : integer := 0;
  signal level : real := 0.0;
  signal bus_q : bus_t := ('0', (others => '0'), (others => '0'));
begin
  process (clk) begin
    if rising_edge(clk) then
      cnt8 <= cnt8 + 1;
      cnt32 <= cnt32 + 7;
      lfsr <= lfsr(14 downto 0) & (lfsr(15) xor lfsr(13) xor lfsr(12) xor lfsr(10));
      shift <= shift(62 downto 0) & shift(63);
      count <= count + 1;
      level <= level + 0.5;
      if lfsr(0) = '1' then
        state <= state_t'val((state_t'pos(state) + 1) mod 5);
      end if;
      bus_q.valid <= lfsr(1);
      bus_q.addr <= lfsr;
      bus_q.data <= std_logic_vector(cnt32);
    end if;
  end process;
end architecture;

library ieee;
use ieee.std_logic_1164.all;

entity ghw_bench is
end entity;

architecture sim of ghw_bench is
  signal clk : std_logic := '0';
begin
  clk <= not clk after 5 ns;
  lanes : for k in 0 to 15 generate
    u : entity work.ghw_unit generic map (id => k) port map (clk => clk);
  end generate;
end architecture;
