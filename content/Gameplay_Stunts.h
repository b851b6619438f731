#pragma once
// "Gameplay_Stunts": the stored stunt course (content/data/stunts.json) as the running copy of its
// template, the follow and cinematic cameras, the driving screen with the stopwatch and the
// distance readout, and the mode's panels.
//
// Objects scripts use: StuntsMissionManager, TimeManager, Course_N (StartPoint, Checkpoint_N_K with
// Checkpoint_Visual, FinishLine, Cash_N_K, FailVolume_N_K, MovingFloor_N_K, Platform_N_K,
// Hammer_N_K, Spinner_N_K), PlayerCar, PlayerCamera, EngineStart_Btn, PlayerControls (Pause,
// ApplyNOS, ChangeCamera), StuntsGameplayUI (TimerUI with minuteTxt and secondTxt, distance),
// PauseScreen (Resume, Restart, Home), MissionCompleteScreen (Cash_Reward_Txt, Diamond_Reward_Txt,
// starFx with starFX_0..starFX_2, NextBtn, Restart, Home), MissionFailedScreen (Restart, Home),
// VictoryEffects, speedParticles, Cashcollectorstunts (confetti), LoadingManager, and the sounds
// GameplayMusic, EngineStart, FinishPoint_Horn, FinishPoint_Music, FailedAudio.

// The scene builder is BuildStunts (content/Scenes.h); the course templates are in
// content/StuntCourse.h.
