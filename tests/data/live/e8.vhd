-- A VHDL-2008 design whose clock stops at STOP_NS: the simulation ends
-- because nothing is left to simulate. Its record and array signals are
-- ones GHDL's VPI does not show; the generic WIDTH sizes the counter.
library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;

entity e8 is
  generic (WIDTH : positive := 8; STOP_NS : natural := 2000);
end entity;

architecture sim of e8 is
  type config_t is record
    mode  : std_logic;
    level : unsigned(3 downto 0);
  end record;
  type bank_t is array (0 to 3) of std_logic_vector(WIDTH - 1 downto 0);

  signal clk   : std_logic := '0';
  signal count : unsigned(WIDTH - 1 downto 0) := (others => '0');
  signal cfg   : config_t := ('0', x"0");
  signal bank  : bank_t := (others => (others => '0'));
  signal odd   : std_logic;
  signal ticks : natural := 0;
begin
  clk <= not clk after 5 ns when now < STOP_NS * 1 ns;

  counter : process (clk) begin
    if rising_edge(clk) then
      count <= count + 1;
      cfg.mode <= not cfg.mode;
      cfg.level <= cfg.level + 1;
      bank(to_integer(count(1 downto 0))) <= std_logic_vector(count);
      ticks <= ticks + 1;
    end if;
  end process;

  -- VHDL-2008: process (all) and a conditional assignment inside a process.
  parity : process (all) begin
    odd <= '1' when count(0) = '1' else '0';
  end process;
end architecture;
