import { createIcon } from '../createIcon';
import node from 'lucide-node:scissors';

/** The "scissors" icon, in a module of its own so that only the tools that draw it load it. */
export const Scissors = createIcon('scissors', node);
